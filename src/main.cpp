// Starts the application with its one window and runs it until the window
// closes. A file named on the command line is opened once the window shows;
// `--export` writes a drawing's view to a file instead (ExportCommand.h).

#include "ExportCommand.h"
#include "ReadThreads.h"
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
    QApplication application(argc, argv);
    int status = 0;
    {
        TForm1 form;
        form.show();
        // QApplication has taken its own options out of argv by now. The
        // name goes on as bytes: decoding it would turn a name that is not
        // valid UTF-8 into one that does not exist.
        if (argc > 1)
            form.OpenDrawingFile(std::string(argv[1]));
        status = application.exec();
    }
    // The window is gone and the settings are saved. A load let go by the
    // close stops at its next progress, and its thread is waited for to its
    // very end: Qt releases its data for that thread (the fonts texts were
    // measured with) only then, and that must be done before the
    // application object goes. A thread stuck in a read that does not
    // return (a hung file system) is left to the kernel: the program ends
    // without the destructors it could still run into.
    if (!DrawingReadsEnd(2000)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
