/*
 * Listens to the compositor's seat on Qt's own Wayland connection and turns its raw events into
 * calls on a DragTracker. bind() finds the globals on a private queue; the seat's capabilities
 * event, dispatched later on Qt's queue, creates and releases the pointer, touch and relative
 * pointer objects. Their static listeners get the SeatInput back from the data pointer, note the
 * surface entered and pass on positions, motion and the left button. The signal for a finished
 * frame comes after the tracker has been told everything in it. bind() does nothing while Qt keeps
 * its connection and starts over once Qt has another.
 */
#include "seatinput.h"

#include "dragtracker.h"

#include <QGuiApplication>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <qpa/qplatformnativeinterface.h>
#endif

#include "relative-pointer-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <cstring>

namespace {

constexpr uint32_t buttonLeft = 0x110; // evdev's BTN_LEFT

template<typename T>
T *bindGlobal(wl_registry *registry, uint32_t name, const wl_interface *interface, uint32_t offered,
              uint32_t wanted)
{
    // Binding above the offered version is a protocol error, and above the wanted one would bring
    // events not provided for here: with 5 wanted, an offer of 9 binds 5 and an offer of 3 binds
    // 3.
    return static_cast<T *>(wl_registry_bind(registry, name, interface, qMin(offered, wanted)));
}

// The globals wanted, found by the registry and bound once it has told them
// all.
struct Global
{
    // Zero stands for not announced; bind() skips such a global.
    uint32_t name = 0;
    uint32_t version = 0;
};

struct Globals
{
    Global seat;
    Global relativeManager;
};

const wl_registry_listener registryListener {
        [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version) {
            auto *globals = static_cast<Globals *>(data);
            // Of several seats the first announced is kept; a later one falls through to the
            // second comparison and matches nothing.
            if (!globals->seat.name && std::strcmp(interface, wl_seat_interface.name) == 0)
                globals->seat = {name, version};
            else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
                globals->relativeManager = {name, version};
        },
        [](void *, wl_registry *, uint32_t) {}};

SeatInput &of(void *data)
{
    // The pointer is the one each add_listener call was given, always the SeatInput itself.
    return *static_cast<SeatInput *>(data);
}

} // namespace

// Events of no interest still need an empty handler, here and below: libwayland aborts when it
// dispatches an event whose listener entry is null.
const wl_seat_listener SeatInput::seatListener {
        [](void *data, wl_seat *, uint32_t capabilities) { of(data).capabilities(capabilities); },
        [](void *, wl_seat *, const char *) {}};

// Where the pointer is, its frames and its left button; Qt's own pointer
// serves everything else.
const wl_pointer_listener SeatInput::pointerListener {
        [](void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
            of(data).pointerAt(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
        },
        [](void *, wl_pointer *, uint32_t, wl_surface *) {},
        [](void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            // A motion event names no surface; null leaves the one from the last enter in place.
            of(data).pointerAt(nullptr, wl_fixed_to_double(x), wl_fixed_to_double(y));
        },
        [](void *data, wl_pointer *, uint32_t, uint32_t, uint32_t button, uint32_t state) {
            if (button == buttonLeft)
                of(data).pointerButton(state == WL_POINTER_BUTTON_STATE_PRESSED);
        },
        [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {},
        [](void *data, wl_pointer *) { of(data).pointerFrame(); },
        [](void *, wl_pointer *, uint32_t) {},
        [](void *, wl_pointer *, uint32_t, uint32_t) {},
        [](void *, wl_pointer *, uint32_t, int32_t) {},
        [](void *, wl_pointer *, uint32_t, int32_t) {},
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
        // Newer wayland-client headers (never sent: the seat is bound at 5).
        [](void *, wl_pointer *, uint32_t, uint32_t) {},
#endif
#ifdef WL_POINTER_WARP_SINCE_VERSION
        [](void *, wl_pointer *, wl_fixed_t, wl_fixed_t) {},
#endif
};

const wl_touch_listener SeatInput::touchListener {
        [](void *data, wl_touch *, uint32_t, uint32_t, wl_surface *surface, int32_t id,
           wl_fixed_t x, wl_fixed_t y) {
            SeatInput &input = of(data);
            if (surface)
                input.entered = surface;
            // Touch events only update the tracker; the panel is told at the touch frame, once all
            // points of that moment are in.
            input.drag.touchDown(id, QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
        },
        [](void *data, wl_touch *, uint32_t, uint32_t, int32_t id) { of(data).drag.touchUp(id); },
        [](void *data, wl_touch *, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
            of(data).drag.touchMotion(id, QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
        },
        [](void *data, wl_touch *) { emit of(data).frameEnded(); },
        [](void *data, wl_touch *) { emit of(data).touchCancelled(); },
        [](void *, wl_touch *, int32_t, wl_fixed_t, wl_fixed_t) {},
        [](void *, wl_touch *, int32_t, wl_fixed_t) {},
};

const zwp_relative_pointer_v1_listener SeatInput::relativeListener {
        [](void *data, zwp_relative_pointer_v1 *, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
           wl_fixed_t, wl_fixed_t) {
            // The accelerated motion is used, which is how the cursor itself moves; the last two
            // arguments are the unaccelerated one.
            of(data).drag.pointerMotion(QPointF(wl_fixed_to_double(dx), wl_fixed_to_double(dy)));
        }};

// Nothing is bound until bind() is called. The tracker is kept by reference and must outlive this
// object.
SeatInput::SeatInput(DragTracker &drag)
    : drag(drag)
{ }

wl_display *SeatInput::qtDisplay()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
#else
    // Null when Qt runs on a platform other than Wayland.
    const auto *wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? wayland->display() : nullptr;
#endif
}

// False means either no Wayland connection or one already bound; true means a new connection, even
// if it offered no seat.
bool SeatInput::bind()
{
    wl_display *current = qtDisplay();
    if (!current || current == display)
        return false;
    forget();
    display = current;
    wl_event_queue *queue = wl_display_create_queue(display);
    // The queue is set on a wrapper, so the registry is born on the private queue while the
    // display itself, which Qt uses, stays on its own.
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
    wl_registry *registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    Globals globals;
    wl_registry_add_listener(registry, &registryListener, &globals);
    // Blocks until the globals announced so far have been written to the local variable above. The
    // registry is destroyed before this function returns, so its listener never outlives that
    // variable.
    wl_display_roundtrip_queue(display, queue);
    // Bound after the roundtrip, each handed to Qt's queue with its listener
    // before the request goes out: nothing it is sent can land on this
    // queue, whose dispatch would pass it over or lose it.
    if (globals.seat.name) {
        seat = bindGlobal<wl_seat>(registry, globals.seat.name, &wl_seat_interface,
                                   globals.seat.version, 5);
        wl_seat_add_listener(seat, &seatListener, this);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(seat), nullptr);
    }
    // Settled before any capabilities event can be dispatched, as capabilities() depends on it.
    // Pointer frames exist from version 5: a seat offered at 4 is bound at 4 and counts as
    // unframed.
    framed = seat && wl_seat_get_version(seat) >= WL_POINTER_FRAME_SINCE_VERSION;
    if (globals.relativeManager.name) {
        relativeManager = bindGlobal<zwp_relative_pointer_manager_v1>(
                registry, globals.relativeManager.name, &zwp_relative_pointer_manager_v1_interface,
                globals.relativeManager.version, 1);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(relativeManager), nullptr);
    }
    // The registry is the last object on the private queue and has to go before it.
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    // No reply is awaited here, so the bind requests are sent now instead of waiting for
    // somebody's next flush.
    wl_display_flush(display);
    return true;
}

// The old connection's objects are left, not destroyed: that connection is
// gone, and a Qt that frees it would make every call on them touch freed
// memory.
void SeatInput::forget()
{
    // The display and the framed flag are left alone, since bind() sets both anew after this.
    seat = nullptr;
    pointer = nullptr;
    touch = nullptr;
    entered = nullptr;
    relativeManager = nullptr;
    relative = nullptr;
}

wl_display *SeatInput::connection() const
{
    // Compared afresh at each call, so it turns null as soon as Qt has changed or lost its
    // connection.
    return display && display == qtDisplay() ? display : nullptr;
}

SeatInput::~SeatInput()
{
    if (!connection())
        return; // see forget()
    if (relative)
        zwp_relative_pointer_v1_destroy(relative);
    if (pointer)
        wl_pointer_release(pointer);
    if (touch)
        wl_touch_release(touch);
    if (relativeManager)
        zwp_relative_pointer_manager_v1_destroy(relativeManager);
    if (seat)
        wl_seat_release(seat);
}

// The event carries the full set each time, so it is compared with the objects held: going from
// pointer and keyboard (3) to those and touch (7) creates only the touch object.
void SeatInput::capabilities(uint32_t capabilities)
{
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
        // Motion tells nothing without the frames that say whether the
        // pointer moved with it.
        if (relativeManager && framed) {
            relative =
                    zwp_relative_pointer_manager_v1_get_relative_pointer(relativeManager, pointer);
            zwp_relative_pointer_v1_add_listener(relative, &relativeListener, this);
        }
    } else if (!hasPointer && pointer) {
        // The relative pointer was made from this pointer and goes first.
        if (relative)
            zwp_relative_pointer_v1_destroy(relative);
        wl_pointer_release(pointer);
        relative = nullptr;
        pointer = nullptr;
    }
    const bool hasTouch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (hasTouch && !touch) {
        touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(touch, &touchListener, this);
    } else if (!hasTouch && touch) {
        wl_touch_release(touch);
        touch = nullptr;
        // With the touch object released, no up or cancel event can arrive to end a finger's drag.
        emit touchCancelled();
    }
}

void SeatInput::pointerAt(wl_surface *surface, double x, double y)
{
    if (surface)
        entered = surface;
    drag.pointerAt(QPointF(x, y));
    // A seat without frames gets one made up after each position, or frameEnded() would never
    // follow pointer motion.
    if (!framed)
        pointerFrame();
}

void SeatInput::pointerFrame()
{
    // The tracker closes the frame first, because a receiver of the signal asks it at once where
    // the panel should go.
    drag.pointerFrame();
    emit frameEnded();
}

// The drag starts with the press as the compositor sent it, which can be
// before Qt hands the press to the panel.
void SeatInput::pointerButton(bool pressed)
{
    if (pressed)
        drag.pointerPressed();
    else
        drag.pointerReleased();
}
