#ifndef XDESKTOP_H
#define XDESKTOP_H

#include <QMap>
#include <QStringList>
#include <QtGlobal>

#include <xcb/damage.h>
#include <xcb/xcb.h>

// One X connection with DAMAGE and X-Resource, watching the windows that
// programs create.
class XDesktop
{
public:
    XDesktop();
    ~XDesktop() { xcb_disconnect(connection); }
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    // The process that made a window, as its _NET_WM_PID says; -1 if none.
    qint64 windowPid(xcb_window_t window);

    // Bytes of pixmaps the X server holds for the client that owns a window.
    double pixmapKiB(xcb_window_t window);

    // Waits for the first damage on a window of process `pid`, created after
    // this call; returns that window, or 0 after `timeoutMs`. Every new
    // window is watched; the window manager's frames are told apart by their
    // _NET_WM_PID when they are drawn, which Qt sets before it maps a window.
    xcb_window_t firstDamage(qint64 pid, int timeoutMs);

    // Frames drawn on a window (damage reports, each acknowledged at once)
    // while xdotool runs `steps`, and for `settleMs` after.
    int countFrames(xcb_window_t window, const QStringList &steps, int settleMs);

    void forget();

private:
    void waitForEvent(qint64 ms);

    // Handles what has arrived; counts and acknowledges reports on `damage`.
    int drain(xcb_damage_damage_t damage);

    void roundTrip();

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    int damageEvent = 0;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    QMap<xcb_window_t, xcb_damage_damage_t> watched;
};

#endif // XDESKTOP_H
