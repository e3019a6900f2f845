#include "platform.h"

#include "mouseposition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef HAVE_LAYER_SHELL
#include <QDir>
#include <QLibraryInfo>

#include <LayerShellQt/shell.h>
#include <LayerShellQt/window.h>
#include <wayland-client.h>

#include <cstring>
#include <optional>
#endif

namespace {

#ifdef HAVE_LAYER_SHELL
// Asks the compositor before Qt connects: a window made a layer surface on a
// compositor without the protocol would never show.
bool compositorOffersLayerShell()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener {
            [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
                if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
                    *static_cast<bool *>(data) = true;
            },
            [](void *, wl_registry *, uint32_t) {}};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

// LayerShellQt's shell plugin for Qt (Debian's layer-shell-qt, which its
// library only recommends): without it the window would never show.
bool layerShellPluginInstalled()
{
    const QDir shells(QLibraryInfo::location(QLibraryInfo::PluginsPath)
                      + QStringLiteral("/wayland-shell-integration"));
    return !shells.entryList({QStringLiteral("*layer-shell*")}, QDir::Files).isEmpty();
}

// Moves the layer surface by its margins while the panel is dragged: Qt
// gives a Wayland window no position of its own to move. The window's own
// drag handling sees the press and release; the moves are taken here.
class LayerSurfaceDrag : public QObject
{
public:
    LayerSurfaceDrag(QWidget &window, LayerShellQt::Window *layer, QSize room)
        : QObject(&window)
        , layer(layer)
        , room(room)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                grab = mousePosition(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                grab.reset();
            break;
        case QEvent::MouseMove:
            if (grab) {
                // Puts the grabbed point back under the pointer. While the
                // button is held, sway gives the pointer relative to where
                // the surface was at the press, so there the way from the
                // press point counts once; KWin gives it relative to where
                // the surface is now.
                const QPoint at = mousePosition(static_cast<QMouseEvent *>(event));
                const QPoint by = at - *grab;
                const QMargins m = layer->margins();
                layer->setMargins(QMargins(qBound(0, m.left() + by.x(), room.width()),
                                           qBound(0, m.top() + by.y(), room.height()), 0, 0));
                if (pressRelative)
                    grab = at;
                // The margins take effect with the surface's next commit,
                // which a repaint makes: of one pixel, in the transparent
                // corner, so that it costs next to nothing.
                static_cast<QWidget *>(parent())->update(0, 0, 1, 1);
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    LayerShellQt::Window *layer;
    QSize room;
    std::optional<QPoint> grab;
    const bool pressRelative = qEnvironmentVariableIsSet("SWAYSOCK");
};
#endif

} // namespace

bool choosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        || qEnvironmentVariableIsSet("QT_WAYLAND_SHELL_INTEGRATION")
        || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
#ifdef HAVE_LAYER_SHELL
    if (compositorOffersLayerShell() && layerShellPluginInstalled()) {
        // X11 through Xwayland if Qt's Wayland plugin is missing.
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        LayerShellQt::Shell::useLayerShell();
        return true;
    }
#endif
    // GNOME keeps X11 windows above others when asked, Wayland ones never.
    if (qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("GNOME")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return false;
}

void showAboveWindows(QWidget &window)
{
#ifdef HAVE_LAYER_SHELL
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    // Placed by its margins from its output's top left corner, first in the
    // middle, and kept on that output.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect output = screen->geometry();
    window.winId();
    QWindow *handle = window.windowHandle();
    LayerShellQt::Window *layer = LayerShellQt::Window::get(handle);
    layer->setLayer(LayerShellQt::Window::LayerTop);
    layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityOnDemand);
    layer->setScope(QStringLiteral("water-counter"));
    layer->setDesiredOutput(screen);
    layer->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop
                                                    | LayerShellQt::Window::AnchorLeft));
    const QSize room = output.size() - window.size();
    layer->setMargins(QMargins(room.width() / 2, room.height() / 2, 0, 0));

    new LayerSurfaceDrag(window, layer, room);
#else
    Q_UNUSED(window)
#endif
}
