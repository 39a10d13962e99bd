// Starts the application with its one window and runs it until the window closes.

#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    SetParamStrs(argc, argv);
    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    return application.exec();
}
