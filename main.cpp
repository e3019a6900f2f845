#include "highdpi.h"
#include "platform.h"
#include "roundprogress.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The panel draws nothing with OpenGL. Qt 5 on X11 would still load the
    // GLX stack at start-up, which costs tens of milliseconds and megabytes.
    // A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    const bool layerSurface = choosePlatform();
    setUpHighDpi();
    QApplication app(argc, argv);
    RoundProgress window;
    if (layerSurface)
        showAboveWindows(window);
    window.show();
    return QApplication::exec();
}
