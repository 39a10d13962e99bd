// Widget tests run on Qt's offscreen platform. The program path handed to Qt
// points into a private directory, so the settings file the window reads and
// writes lives there too.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Harness.h"
#include "ReadThreads.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string dir = "/tmp/viewer-ui-XXXXXX";
    if (!mkdtemp(dir.data()))
        return 2;
    // Qt wants a private runtime directory; test runners often provide none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
    std::string program = dir + "/viewer";
    int qtArgc = 1;
    char* qtArgv[] = {program.data(), nullptr};
    SetParamStrs(qtArgc, qtArgv);
    QApplication app(qtArgc, qtArgv);
    harness::SetProgramDir(QString::fromStdString(dir));
    const int rc = RUN_ALL_TESTS();
    harness::RemoveProgramDir();
    // As the program does: reading threads end before the application
    // object goes; one a test left in a read that never returns is left to
    // the kernel.
    if (!DrawingReadsEnd(5000)) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
