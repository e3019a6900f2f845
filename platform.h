#ifndef PLATFORM_H
#define PLATFORM_H

class QWidget;

// How the panel meets the desktop. Before the application object exists:
// on Wayland compositors that offer the layer shell (sway, KDE Plasma) the
// panel becomes a layer surface above ordinary windows; on GNOME, which keeps
// only X11 windows above, it runs through Xwayland. A user's own
// QT_QPA_PLATFORM or QT_WAYLAND_SHELL_INTEGRATION stands. Returns whether
// the window is to be a layer surface.
bool choosePlatform();

// Makes the window a layer surface in the top layer: above ordinary
// windows, below full-screen ones, taking the keyboard when clicked, moved
// by its margins. Call before the window is shown.
void showAboveWindows(QWidget &window);

#endif // PLATFORM_H
