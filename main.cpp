#include "roundprogress.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Fractional scale factors (125 %, 150 %) are used as they are; Qt reads
    // these settings only when the application object is built.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    RoundProgress window;
    window.show();
    return QApplication::exec();
}
