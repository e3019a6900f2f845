#include "layersurface.h"

#include "placement.h"

#include <LayerShellQt/window.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <qpa/qplatformnativeinterface.h>
#endif

#include "relative-pointer-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t buttonLeft = 0x110; // evdev's BTN_LEFT

template<typename T>
T *bindGlobal(wl_registry *registry, uint32_t name, const wl_interface *interface, uint32_t offered,
              uint32_t wanted)
{
    return static_cast<T *>(wl_registry_bind(registry, name, interface, qMin(offered, wanted)));
}

// The globals wanted, found by the registry and bound once it has told them
// all.
struct Global
{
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
            if (!globals->seat.name && std::strcmp(interface, wl_seat_interface.name) == 0)
                globals->seat = {name, version};
            else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
                globals->relativeManager = {name, version};
        },
        [](void *, wl_registry *, uint32_t) {}};

const wl_seat_listener seatListener {[](void *data, wl_seat *, uint32_t capabilities) {
                                         static_cast<LayerSurfaceMover *>(data)->seatCapabilities(
                                                 capabilities);
                                     },
                                     [](void *, wl_seat *, const char *) {}};

// Where the pointer is, its frames and its buttons; Qt's own pointer serves
// everything else.
const wl_pointer_listener pointerListener {
        [](void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
            static_cast<LayerSurfaceMover *>(data)->pointerAt(surface, wl_fixed_to_double(x),
                                                              wl_fixed_to_double(y));
        },
        [](void *, wl_pointer *, uint32_t, wl_surface *) {},
        [](void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            static_cast<LayerSurfaceMover *>(data)->pointerAt(nullptr, wl_fixed_to_double(x),
                                                              wl_fixed_to_double(y));
        },
        [](void *data, wl_pointer *, uint32_t, uint32_t, uint32_t button, uint32_t state) {
            static_cast<LayerSurfaceMover *>(data)->pointerButton(button, state);
        },
        [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {},
        [](void *data, wl_pointer *) { static_cast<LayerSurfaceMover *>(data)->pointerFrame(); },
        [](void *, wl_pointer *, uint32_t) {},
        [](void *, wl_pointer *, uint32_t, uint32_t) {},
        [](void *, wl_pointer *, uint32_t, int32_t) {},
        [](void *, wl_pointer *, uint32_t, int32_t) {},
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
        // Newer wayland-client headers (never sent: the seat is bound at 5).
        [](void *, wl_pointer *, uint32_t, uint32_t) {},
#endif
};

const wl_touch_listener touchListener {
        [](void *data, wl_touch *, uint32_t, uint32_t, wl_surface *surface, int32_t id,
           wl_fixed_t x, wl_fixed_t y) {
            static_cast<LayerSurfaceMover *>(data)->touchDown(surface, id, wl_fixed_to_double(x),
                                                              wl_fixed_to_double(y));
        },
        [](void *data, wl_touch *, uint32_t, uint32_t, int32_t id) {
            static_cast<LayerSurfaceMover *>(data)->touchUp(id);
        },
        [](void *data, wl_touch *, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
            static_cast<LayerSurfaceMover *>(data)->touchMotion(id, wl_fixed_to_double(x),
                                                                wl_fixed_to_double(y));
        },
        [](void *data, wl_touch *) { static_cast<LayerSurfaceMover *>(data)->follow(); },
        [](void *data, wl_touch *) { static_cast<LayerSurfaceMover *>(data)->touchCancel(); },
        [](void *, wl_touch *, int32_t, wl_fixed_t, wl_fixed_t) {},
        [](void *, wl_touch *, int32_t, wl_fixed_t) {},
};

const wl_callback_listener placedListener {[](void *data, wl_callback *callback, uint32_t) {
    static_cast<LayerSurfaceMover *>(data)->placed(callback);
}};

const zwp_relative_pointer_v1_listener relativeListener {[](void *data, zwp_relative_pointer_v1 *,
                                                            uint32_t, uint32_t, wl_fixed_t dx,
                                                            wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
    static_cast<LayerSurfaceMover *>(data)->relativeMotion(wl_fixed_to_double(dx),
                                                           wl_fixed_to_double(dy));
}};

wl_display *qtDisplay()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
#else
    const auto *wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? wayland->display() : nullptr;
#endif
}

// An output in the compositor's logical pixels, as margins and positions
// are. Qt keeps an output's top left corner as the compositor tells it and
// divides its size by its own scale factor (QT_SCALE_FACTOR), by which it
// enlarges the panel.
QRect area(const QScreen *screen, qreal scale)
{
    const QRect geometry = screen->geometry();
    return {geometry.topLeft(), (QSizeF(geometry.size()) * scale).toSize()};
}

QRect layout(qreal scale)
{
    QRect all;
    for (const QScreen *screen : QGuiApplication::screens())
        all |= area(screen, scale);
    return all;
}

// The output the point is on, or else the nearest.
QScreen *outputNear(QPoint point, qreal scale)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (const QScreen *screen : screens)
        areas.append(area(screen, scale));
    const int near = ::Placement::nearest(areas, point);
    return near < 0 ? QGuiApplication::primaryScreen() : screens[near];
}

// The output at the layout's top left. Qt's primary screen on Wayland is
// whichever output the compositor announced first: sway 1.10 announces the
// focused one first.
QScreen *firstOutput()
{
    QScreen *first = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QPoint at = screen->geometry().topLeft();
        const QPoint best = first->geometry().topLeft();
        if (at.x() < best.x() || (at.x() == best.x() && at.y() < best.y()))
            first = screen;
    }
    return first;
}

} // namespace

QPoint LayerSurfaceMover::middle(QScreen *screen) const
{
    return ::Placement::middle(area(screen, scale), panelSize());
}

QSize LayerSurfaceMover::panelSize() const
{
    return (QSizeF(window.size()) * scale).toSize();
}

LayerSurfaceMover::LayerSurfaceMover(QWidget &window, qreal qtScale)
    : window(window)
    , scale(qtScale)
{
    window.winId();
    layer = LayerShellQt::Window::get(window.windowHandle());
    pause.setSingleShot(true);
    // Never early, so that the pause has passed when it is asked again.
    pause.setTimerType(Qt::PreciseTimer);
    pause.setInterval(DragTracker::pauseLength);
    connect(&pause, &QTimer::timeout, this, &LayerSurfaceMover::follow);
    layer->setLayer(LayerShellQt::Window::LayerTop);
    layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityOnDemand);
    layer->setScope(QStringLiteral("water-counter"));
    layer->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop
                                                    | LayerShellQt::Window::AnchorLeft));
    // First in the middle of the first output.
    QScreen *first = firstOutput();
    placeOn(first, middle(first));
    connect(qApp, &QGuiApplication::screenRemoved, this, &LayerSurfaceMover::screenRemoved);
    window.installEventFilter(this);
    connect(qApp, &QGuiApplication::screenAdded, this, &LayerSurfaceMover::outputAdded);
    connect(window.windowHandle(), &QWindow::visibleChanged, this,
            &LayerSurfaceMover::visibilityChanged);
    // The compositor's closing a layer surface (its output went away) is no
    // reason to end: × quits explicitly.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    bindInput();
}

// The seat and the relative pointer, bound on a queue of their own and then
// handed to Qt's, whose dispatch calls them in order with the rest. Again
// when Qt has connected anew (a compositor restarted behind the same socket,
// with QT_WAYLAND_RECONNECT): its outputs come back then.
void LayerSurfaceMover::bindInput()
{
    wl_display *current = qtDisplay();
    if (!current || current == display)
        return;
    if (display) {
        // The old connection's objects are left, not destroyed: that
        // connection is gone, and a Qt that frees it would make every call
        // on them touch freed memory.
        seat = nullptr;
        pointer = nullptr;
        touch = nullptr;
        surface = nullptr;
        relativeManager = nullptr;
        relative = nullptr;
        pending.clear();
        drag.cancel();
        drag.placedAt(drag.confirmedCorner());
    }
    display = current;
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
    wl_registry *registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    Globals globals;
    wl_registry_add_listener(registry, &registryListener, &globals);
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
    framed = seat && wl_seat_get_version(seat) >= WL_POINTER_FRAME_SINCE_VERSION;
    if (globals.relativeManager.name) {
        relativeManager = bindGlobal<zwp_relative_pointer_manager_v1>(
                registry, globals.relativeManager.name, &zwp_relative_pointer_manager_v1_interface,
                globals.relativeManager.version, 1);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(relativeManager), nullptr);
    }
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    wl_display_flush(display);
}

LayerSurfaceMover::~LayerSurfaceMover()
{
    if (display != qtDisplay())
        return; // see bindInput()
    forgetPlacements(drag.confirmedCorner());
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

void LayerSurfaceMover::seatCapabilities(uint32_t capabilities)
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
        touchCancel();
    }
}

void LayerSurfaceMover::pointerAt(wl_surface *entered, double x, double y)
{
    if (entered)
        surface = entered;
    drag.pointerAt(QPointF(x, y));
    if (!framed)
        pointerFrame();
}

void LayerSurfaceMover::relativeMotion(double dx, double dy)
{
    drag.pointerMotion(QPointF(dx, dy));
}

void LayerSurfaceMover::pointerFrame()
{
    drag.pointerFrame();
    follow();
}

// The drag starts with the press as the compositor sent it, which can be
// before Qt hands the press to the panel.
void LayerSurfaceMover::pointerButton(uint32_t button, uint32_t state)
{
    if (button != buttonLeft)
        return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        drag.pointerPressed();
    else
        drag.pointerReleased();
}

// The first finger on the panel drags it; Qt makes its touches clicks and
// drags of the panel's own.
void LayerSurfaceMover::touchDown(wl_surface *touched, int32_t id, double x, double y)
{
    if (touched)
        surface = touched;
    drag.touchDown(id, QPointF(x, y));
}

void LayerSurfaceMover::touchMotion(int32_t id, double x, double y)
{
    drag.touchMotion(id, QPointF(x, y));
}

void LayerSurfaceMover::touchUp(int32_t id)
{
    drag.touchUp(id);
}

// A touch the compositor took back ends the drag where it got to, the
// panel whole on an output: no release may come for it.
void LayerSurfaceMover::touchCancel()
{
    if (drag.draggedBy() == DragTracker::Input::Finger)
        endDrag();
    drag.cancel();
}

// A placement counts as taken once a second round trip has followed the
// first (see Placement). Input the compositor sent after that comes against
// it; the panel then follows on to where the input has gone meanwhile.
void LayerSurfaceMover::placed(wl_callback *callback)
{
    wl_callback_destroy(callback);
    for (int i = 0; i < pending.size(); ++i) {
        if (pending.at(i).callback != callback)
            continue;
        if (--pending[i].tripsLeft > 0) {
            pending[i].callback = roundTrip();
            return;
        }
        for (int confirmed = 0; confirmed <= i; ++confirmed)
            drag.confirmed();
        pending.erase(pending.begin(), pending.begin() + i + 1);
        follow();
        return;
    }
}

wl_callback *LayerSurfaceMover::roundTrip()
{
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &placedListener, this);
    wl_display_flush(display);
    return callback;
}

void LayerSurfaceMover::forgetPlacements(QPoint corner)
{
    for (const Placement &placement : std::as_const(pending))
        wl_callback_destroy(placement.callback);
    pending.clear();
    drag.placedAt(corner);
}

QPoint LayerSurfaceMover::placement() const
{
    const QMargins m = layer->margins();
    return (output ? output->geometry().topLeft() : QPoint()) + QPoint(m.left(), m.top());
}

// The margins take effect with the surface's next commit, made here at once.
// Callbacks queued behind it tell when input comes against them (placed()).
void LayerSurfaceMover::commitMargins(QPoint corner)
{
    if (corner == placement())
        return;
    const QPoint margin = corner - output->geometry().topLeft();
    layer->setMargins(QMargins(margin.x(), margin.y(), 0, 0));
    pause.stop();
    // Not met by the pointer or a finger yet (a pen's drag of a panel
    // just placed): Qt's next frame commits the margins.
    if (!surface || !display) {
        drag.placedAt(corner);
        window.update(0, 0, 1, 1);
        return;
    }
    wl_surface_commit(surface);
    drag.committed(corner);
    pending.append({roundTrip(), 2});
}

void LayerSurfaceMover::placeOn(QScreen *screen, QPoint corner)
{
    if (!screen)
        return;
    const QPoint whole = ::Placement::inside(area(screen, scale), corner, panelSize());
    if (screen == output) {
        commitMargins(whole);
        return;
    }
    // An output is the layer surface's for life: a new one is made there,
    // and input comes against its placement from the start.
    output = screen;
    forgetPlacements(whole);
    surface = nullptr;
    const QPoint margin = whole - screen->geometry().topLeft();
    layer->setMargins(QMargins(margin.x(), margin.y(), 0, 0));
    const bool shown = window.isVisible();
    replacing = true;
    if (shown)
        window.hide();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    layer->setDesiredOutput(screen);
#else
    // LayerShellQt 6 takes the output from the window's screen.
    window.windowHandle()->setScreen(screen);
#endif
    if (shown)
        window.show();
    replacing = false;
}

bool LayerSurfaceMover::press(QWidget & /*window*/, QPoint at)
{
    grab = at;
    drag.qtPressed(QPointF(at));
    return true;
}

// Where the drag puts the panel: within the layout, whatever arrives.
QPoint LayerSurfaceMover::dragged() const
{
    return ::Placement::inside(layout(scale), drag.target(), panelSize());
}

// The panel follows the input as the compositor sends it, a frame at a
// time, once the last placement is confirmed (see DragTracker::follow()):
// Qt passes on no move whose position in the panel is the last one's, and
// that is every move of a panel that keeps up with the pointer. While
// dragging, the panel stays the surface of the output it started on, even
// partly beyond it.
void LayerSurfaceMover::follow()
{
    if (!output)
        return;
    switch (drag.follow()) {
    case DragTracker::Follow::Now:
        commitMargins(dragged());
        break;
    case DragTracker::Follow::AtPause:
        if (dragged() != placement())
            pause.start();
        break;
    case DragTracker::Follow::Not:
        break;
    }
}

// Qt's own positions, which count where nothing else told of the press.
void LayerSurfaceMover::moveBy(QWidget & /*window*/, QPoint offset)
{
    drag.qtMoved(QPointF(grab + offset));
    follow();
}

void LayerSurfaceMover::release(QWidget & /*window*/)
{
    endDrag();
}

// Released, the panel lies whole on the output the pointer is on. With no
// output (it went away during the drag) the drag just ends.
void LayerSurfaceMover::endDrag()
{
    const bool wasDragging = drag.dragging();
    const QPointF at = drag.cursor();
    const QPoint corner = output && wasDragging ? dragged() : QPoint();
    drag.qtReleased();
    pause.stop();
    if (wasDragging && output)
        placeOn(outputNear(at.toPoint(), scale), corner);
}

// The output went away with the panel on it: the panel comes back in the
// middle of the first remaining one. The compositor closes a layer surface whose
// output is gone, so the panel is shown again too.
void LayerSurfaceMover::comeBack()
{
    QScreen *screen =
            output && QGuiApplication::screens().contains(output) ? output : firstOutput();
    // Only Qt's stand-in while the compositor restarts: the panel comes
    // back with the first output (outputAdded()).
    if (screen->geometry().isEmpty())
        return;
    output = nullptr;
    placeOn(screen, middle(screen));
    window.show();
}

// The frame one row taller is being painted (see screenRemoved()): the
// next one is the panel's own size again, in a buffer made for the output.
bool LayerSurfaceMover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window && event->type() == QEvent::Paint && !renewing.isEmpty()
        && window.isVisible()) {
        const QSize size = renewing;
        renewing = QSize();
        QMetaObject::invokeMethod(
                this, [this, size] { window.setFixedSize(size); }, Qt::QueuedConnection);
    }
    return false;
}

void LayerSurfaceMover::outputAdded()
{
    bindInput();
    if (!output)
        comeBack();
}

// After Qt has finished with the change: when the compositor restarts, Qt
// removes every output before it connects anew and shows its windows again.
void LayerSurfaceMover::screenRemoved(QScreen *screen)
{
    if (screen != output)
        return;
    // Forgotten now: a new output may take the old one's address. A drag
    // under way ends; the panel comes back, and so does the pointer.
    output = nullptr;
    drag.cancel();
    pause.stop();
    // The compositor went away: Qt leaves a stand-in screen and, once
    // connected anew, makes the panel a buffer in that screen's opaque
    // format, which it goes on using for every frame of the same size: the
    // translucent background would show black. Hidden until an output is
    // back, and shown then one row taller for a frame, for which Qt drops
    // that buffer and makes one for the output.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (std::all_of(screens.begin(), screens.end(),
                    [](const QScreen *s) { return s->geometry().isEmpty(); })) {
        replacing = true;
        window.hide();
        replacing = false;
        renewing = window.size();
        window.setFixedSize(renewing + QSize(0, 1));
    }
    QMetaObject::invokeMethod(this, &LayerSurfaceMover::comeBack, Qt::QueuedConnection);
}

void LayerSurfaceMover::visibilityChanged(bool visible)
{
    if (!visible && !replacing)
        QMetaObject::invokeMethod(this, &LayerSurfaceMover::comeBack, Qt::QueuedConnection);
}
