#ifndef SEATINPUT_H
#define SEATINPUT_H

#include <QObject>

#include <cstdint>

class DragTracker;

struct wl_display;
struct wl_pointer;
struct wl_pointer_listener;
struct wl_seat;
struct wl_seat_listener;
struct wl_surface;
struct wl_touch;
struct wl_touch_listener;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;
struct zwp_relative_pointer_v1_listener;

// The compositor's seat as this program sees it beside Qt: the pointer (its
// positions, frames and left button), the pointer's own motion (the
// relative-pointer protocol) and touch points, handed to the drag tracker as
// they come. Bound on a queue of its own and then handed to Qt's, whose
// dispatch hands on what it is sent in order with the rest.
class SeatInput : public QObject
{
    Q_OBJECT

public:
    explicit SeatInput(DragTracker &drag);
    ~SeatInput() override;

    // Qt's connection to the compositor.
    static wl_display *qtDisplay();
    // Binds the seat on Qt's connection unless it is bound there already;
    // whether it was bound anew (Qt connected anew to a compositor that
    // restarted behind the same socket, with QT_WAYLAND_RECONNECT).
    bool bind();
    bool bound() const { return display != nullptr; }
    // The connection the seat is bound on, while it is Qt's.
    wl_display *connection() const;
    // The surface the pointer or a finger last entered.
    wl_surface *surface() const { return entered; }
    // A new surface, which neither has met yet.
    void forgetSurface() { entered = nullptr; }

signals:
    // The pointer's frame or the touch points' has been handed on: the
    // panel may follow. Every pointer event ends with one, also from a seat
    // too old to send them.
    void frameEnded();
    // The compositor took the touch points back, or the seat lost touch.
    void touchCancelled();

private:
    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;
    static const wl_touch_listener touchListener;
    static const zwp_relative_pointer_v1_listener relativeListener;

    void capabilities(uint32_t capabilities);
    void pointerAt(wl_surface *surface, double x, double y);
    void pointerFrame();
    void pointerButton(bool pressed); // the left button
    void forget();

    DragTracker &drag;
    wl_display *display = nullptr; // the connection the objects below belong to
    wl_seat *seat = nullptr;
    bool framed = false; // the seat ends each pointer event with a frame
    wl_pointer *pointer = nullptr;
    wl_touch *touch = nullptr;
    wl_surface *entered = nullptr;
    zwp_relative_pointer_manager_v1 *relativeManager = nullptr;
    zwp_relative_pointer_v1 *relative = nullptr;
};

#endif // SEATINPUT_H
