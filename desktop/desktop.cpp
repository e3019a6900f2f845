#include "desktop.h"

#include "keeponscreen.h"
#include "panelmover.h"

#include <QApplication>

#ifdef HAVE_XWAYLAND_MOVER
#include "xwayland/xwaylandmover.h"
#endif
#ifdef HAVE_GNOME_SCALE
#include "xwayland/gnomescale.h"
#endif
#ifdef HAVE_LAYER_SHELL
#include "layershell/layershellmodule.h"

#include <QFileInfo>
#include <QLibrary>

#include <csignal>
#endif

namespace Desktop {

namespace {

#ifdef HAVE_LAYER_SHELL
    // Opened once, on Wayland only; none if it is not installed, and the
    // panel is then an ordinary Wayland window. It is looked for beside the
    // program (the build tree) and where it is installed, relative to the
    // program, never anywhere the environment names.
    const LayerShellModule *layerShellModule()
    {
        static const LayerShellModule *module = [] {
            const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
            for (const char *dir : {".", LAYER_SHELL_MODULE_DIR}) {
                QLibrary library(programDir + QLatin1Char('/') + QLatin1String(dir)
                                 + QStringLiteral("/" LAYER_SHELL_MODULE_NAME));
                if (const auto entry = reinterpret_cast<LayerShellModuleEntry>(
                            library.resolve(LAYER_SHELL_MODULE_ENTRY)))
                    return entry();
            }
            return static_cast<const LayerShellModule *>(nullptr);
        }();
        return module;
    }

    // Qt's own scale factor, which people set for a larger panel: Qt divides
    // what the compositor tells of its outputs by it.
    double qtScaleFactor()
    {
        bool ok = false;
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        return ok && factor > 0 ? factor : 1;
    }
#endif

} // namespace

// The one place where the environment tells desktops apart.
Facts facts()
{
    Facts f;
#ifdef Q_OS_WIN
    f.windows = true;
#endif
    f.userPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
            || qEnvironmentVariableIsSet("QT_WAYLAND_SHELL_INTEGRATION");
    f.userPlatformName = qgetenv("QT_QPA_PLATFORM");
    f.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    f.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    f.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':');
#ifdef HAVE_LAYER_SHELL
    if (f.waylandDisplay && !f.userPlatform) {
        if (const LayerShellModule *module = layerShellModule()) {
            f.layerShellOffered = module->compositorOffers();
            f.layerShellPluginInstalled = f.layerShellOffered && module->pluginInstalled();
        }
    }
#endif
    return f;
}

Choice choose(const Facts &f)
{
    if (f.windows)
        return {Kind::Windows, {}};
    // A user's own platform or shell stands.
    if (f.userPlatform) {
        const bool wayland = f.userPlatformName.startsWith("wayland")
                || (f.userPlatformName.isEmpty() && f.waylandDisplay);
        return {wayland ? Kind::Wayland : Kind::X11, {}};
    }
    if (!f.waylandDisplay)
        return {Kind::X11, {}};
    // X11 through Xwayland if Qt's Wayland plugin is missing. Without
    // LayerShellQt's plugin the panel stays an ordinary window rather than
    // a layer surface that never shows.
    if (f.layerShellOffered && f.layerShellPluginInstalled)
        return {Kind::LayerShell, "wayland;xcb"};
    // GNOME keeps X11 windows above others when asked, Wayland ones never.
    if (f.currentDesktops.contains(QStringLiteral("GNOME")) && f.x11Display)
        return {Kind::GnomeXwayland, "xcb"};
    return {Kind::Wayland, {}};
}

void setUpHighDpi()
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales, and always with high-DPI pixmaps.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

Kind setUp()
{
    // The panel draws nothing with OpenGL. Qt 5 on X11 would still load the
    // GLX stack at start-up, which costs tens of milliseconds and megabytes.
    // A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    const Choice choice = choose(facts());
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
#ifdef HAVE_GNOME_SCALE
    // Started before gnome-settings-daemon has told X11 programs GNOME's
    // scale (as the first X11 program of a session may be), the panel asks
    // Mutter. A user's own scale stands.
    if (choice.kind == Kind::GnomeXwayland && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
        && !qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS") && !xftDpiSet()) {
        if (const int scale = gnomeX11Scale(); scale > 1)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    }
#endif
#ifdef HAVE_LAYER_SHELL
    if (choice.kind == Kind::LayerShell) {
        layerShellModule()->use();
        // Back with its count after KWin restarts (Qt 6.6 and later).
        if (!qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT"))
            qputenv("QT_WAYLAND_RECONNECT", "1");
        // Reconnecting, Qt may write to a wake-up pipe being closed.
        std::signal(SIGPIPE, SIG_IGN);
    }
#endif
    setUpHighDpi();
    return choice.kind;
}

std::unique_ptr<PanelMover> prepare(Kind kind, QWidget &window)
{
    Q_UNUSED(kind) // on Windows
    const QString platform = QGuiApplication::platformName();
    const bool wayland = platform.startsWith(QLatin1String("wayland"));
#ifdef HAVE_LAYER_SHELL
    if (kind == Kind::LayerShell && wayland && layerShellModule())
        return std::unique_ptr<PanelMover>(layerShellModule()->makeMover(window, qtScaleFactor()));
#endif
    // A Wayland client cannot place its own window: the compositor moves it,
    // and brings it back from an output that went away.
    if (wayland)
        return std::make_unique<SystemMover>();
    new KeepOnScreen(window);
#ifdef HAVE_XWAYLAND_MOVER
    if (kind == Kind::GnomeXwayland && platform == QLatin1String("xcb"))
        return std::make_unique<XwaylandMover>();
#endif
    // Elsewhere the panel moves itself. Not with Mutter's own move
    // (startSystemMove) on GNOME: that starts only once the request reaches
    // Mutter, and misses a quick flick's first moves, or its release.
    return std::make_unique<WindowMover>();
}

} // namespace Desktop
