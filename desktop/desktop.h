#ifndef DESKTOP_H
#define DESKTOP_H

#include <QByteArray>
#include <QStringList>

#include <memory>

class PanelMover;
class QWidget;

// How the panel meets the desktop it runs on. Decided once, before the
// application object exists, from the environment and from what the
// compositor offers: the Qt platform, the high-DPI set-up, whether the
// panel is a layer surface, and how it is moved.
namespace Desktop {

enum class Kind {
    X11,           // an X11 window manager: the panel moves itself
    GnomeXwayland, // GNOME on Wayland, which keeps only X11 windows above
    LayerShell,    // a compositor with the layer shell (sway, KDE Plasma)
    Wayland,       // any other Wayland compositor: an ordinary window
    Windows,
};

// What the choice depends on, gathered by facts() or made up by a test.
struct Facts
{
    bool windows = false;
    bool userPlatform = false;   // QT_QPA_PLATFORM or QT_WAYLAND_SHELL_INTEGRATION set
    QByteArray userPlatformName; // QT_QPA_PLATFORM
    bool waylandDisplay = false;
    bool x11Display = false;
    QStringList currentDesktops;            // XDG_CURRENT_DESKTOP
    bool layerShellOffered = false;         // the compositor announces zwlr_layer_shell_v1
    bool layerShellPluginInstalled = false; // Qt's layer-shell shell integration
};

struct Choice
{
    Kind kind;
    QByteArray platform; // QT_QPA_PLATFORM to set; empty leaves Qt's own choice
};

// The environment and the compositor, as this process finds them.
Facts facts();

Choice choose(const Facts &facts);

// Acts on the choice; before the application object is built.
Kind setUp();

// High-DPI scaling by the screen's factor, fractions included; part of
// setUp(), and on its own for programs that measure the panel.
void setUpHighDpi();

// Once the application exists: prepares the window for the desktop (a
// layer surface where there is one) and gives the way it is moved.
std::unique_ptr<PanelMover> prepare(Kind kind, QWidget &window);

} // namespace Desktop

#endif // DESKTOP_H
