// Starts the application with its one window and runs it until the window
// closes. A file named on the command line is opened once the window shows;
// `--export` writes a drawing's view to a file instead (ExportCommand.h).

#include "ExportCommand.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    // An export runs without a window (and without the settings file).
    if (IsExportCommand(argc, argv))
        return RunExportCommand(argc, argv);
    SetParamStrs(argc, argv);
    int status = 0;
    {
        QApplication application(argc, argv);
        TForm1 form;
        form.show();
        // QApplication has taken its own options out of argv by now. The
        // name goes on as bytes: decoding it would turn a name that is not
        // valid UTF-8 into one that does not exist.
        if (argc > 1)
            form.OpenDrawingFile(std::string(argv[1]));
        status = application.exec();
    }
    // A cancelled read that never returned (a hung file system) still holds
    // its thread; the settings are saved by now, and static destructors
    // must not run under that thread, so the program leaves without them.
    if (DrawingReadsRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
