#include "accessibility/accessibility.h"
#include "desktop/desktop.h"
#include "desktop/panelmover.h"
#include "roundprogress.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const Desktop::Kind desktop = Desktop::setUp();
    QApplication app(argc, argv);
    installAccessibility();
    RoundProgress window;
    window.setMover(Desktop::prepare(desktop, window));
    window.show();
    const int status = QApplication::exec();
    // Qt 6.8's teardown of a Wayland connection can wait for ever on its own
    // event threads (seen under sway), which would leave a process without a
    // window behind. Nothing is kept, so there the process ends at once and
    // the window and the application go with it. Elsewhere Qt tears down as
    // usual, which also sends a screen reader the answer to its press of ×.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
