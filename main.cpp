#include "accessibility/accessibility.h"
#include "desktop/desktop.h"
#include "desktop/panelmover.h"
#include "roundprogress.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const Desktop::Kind desktop = Desktop::setUp();
    QApplication app(argc, argv);
    installAccessibility();
    RoundProgress window;
    window.setMover(Desktop::prepare(desktop, window));
    window.show();
    return QApplication::exec();
}
