// Starts the application with its one window and runs it until the window
// closes. A file named on the command line is opened once the window shows;
// `--export` writes a drawing's view to a file instead (ExportCommand.h).

#include "ExportCommand.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // An export runs without a window (and without the settings file).
    if (IsExportCommand(argc, argv))
        return RunExportCommand(argc, argv);
    SetParamStrs(argc, argv);
    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    // QApplication has taken its own options out of argv by now.
    if (argc > 1)
        form.OpenDrawing(QString::fromLocal8Bit(argv[1]));
    return application.exec();
}
