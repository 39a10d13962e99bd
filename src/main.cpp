// Starts the application with its one window and runs it until the window
// closes. A file named on the command line is opened once the window shows.

#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    // QApplication has taken its own options out of argv by now.
    if (argc > 1)
        form.OpenDrawing(QString::fromLocal8Bit(argv[1]));
    return application.exec();
}
