#include "highdpi.h"
#include "roundprogress.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    setUpHighDpi();
    QApplication app(argc, argv);
    RoundProgress window;
    window.show();
    return QApplication::exec();
}
