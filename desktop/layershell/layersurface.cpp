#include "layersurface.h"

#include "desktop/outputs.h"

#include <LayerShellQt/window.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <wayland-client.h>

#include <algorithm>
#include <utility>

namespace {

const wl_callback_listener tripListener {[](void *data, wl_callback *callback, uint32_t) {
    static_cast<LayerSurfaceMover *>(data)->roundTripReturned(callback);
}};

// An output in the compositor's logical pixels, as margins and positions
// are. Qt keeps an output's top left corner as the compositor tells it and
// divides its size by its own scale factor (QT_SCALE_FACTOR), by which it
// enlarges the panel.
QRect area(const QScreen *screen, qreal scale)
{
    const QRect geometry = screen->geometry();
    return {geometry.topLeft(), (QSizeF(geometry.size()) * scale).toSize()};
}

QRect layoutArea(qreal scale)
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
    const int near = Outputs::nearest(areas, point);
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
    return Outputs::middle(area(screen, scale), panelSize());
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
    connect(&input, &SeatInput::frameEnded, this, &LayerSurfaceMover::follow);
    connect(&input, &SeatInput::touchCancelled, this, &LayerSurfaceMover::touchCancelled);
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

// Again when Qt has connected anew (a compositor restarted behind the same
// socket, with QT_WAYLAND_RECONNECT): its outputs come back then, and what
// was under way on the old connection is forgotten.
void LayerSurfaceMover::bindInput()
{
    const bool again = input.bound();
    if (!input.bind() || !again)
        return;
    drag.cancel();
    // The round trips under way belong to the connection that is gone.
    drag.placedAt(drag.confirmedCorner());
}

LayerSurfaceMover::~LayerSurfaceMover()
{
    // The objects of a connection that is gone are left (see SeatInput).
    if (input.connection())
        forgetPlacements(drag.confirmedCorner());
}

// A touch the compositor took back ends the drag where it got to, the
// panel whole on an output: no release may come for it.
void LayerSurfaceMover::touchCancelled()
{
    if (drag.draggedBy() == DragTracker::Input::Finger)
        endDrag();
    drag.cancel();
}

// Input the compositor sent after a placement was confirmed comes against
// it; the panel then follows on to where the input has gone meanwhile.
void LayerSurfaceMover::roundTripReturned(wl_callback *callback)
{
    wl_callback_destroy(callback);
    if (drag.tripReturned(callback, [this] { return roundTrip(); }))
        follow();
}

DragTracker::Trip LayerSurfaceMover::roundTrip()
{
    wl_display *display = input.connection();
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &tripListener, this);
    wl_display_flush(display);
    return callback;
}

void LayerSurfaceMover::forgetPlacements(QPoint corner)
{
    for (DragTracker::Trip trip : drag.placedAt(corner))
        wl_callback_destroy(static_cast<wl_callback *>(trip));
}

QPoint LayerSurfaceMover::marginCorner() const
{
    const QMargins m = layer->margins();
    return (output ? output->geometry().topLeft() : QPoint()) + QPoint(m.left(), m.top());
}

// The margins take effect with the surface's next commit, made here at once.
// Callbacks queued behind it tell when input comes against them (roundTripReturned()).
void LayerSurfaceMover::commitMargins(QPoint corner)
{
    if (corner == marginCorner())
        return;
    const QPoint margin = corner - output->geometry().topLeft();
    layer->setMargins(QMargins(margin.x(), margin.y(), 0, 0));
    pause.stop();
    // Not met by the pointer or a finger yet (a pen's drag of a panel
    // just placed): Qt's next frame commits the margins.
    if (!input.surface() || !input.connection()) {
        drag.placedAt(corner);
        window.update(0, 0, 1, 1);
        return;
    }
    wl_surface_commit(input.surface());
    drag.committed(corner, roundTrip());
}

void LayerSurfaceMover::placeOn(QScreen *screen, QPoint corner)
{
    if (!screen)
        return;
    const QPoint whole = Outputs::inside(area(screen, scale), corner, panelSize());
    if (screen == output) {
        commitMargins(whole);
        return;
    }
    // An output is the layer surface's for life: a new one is made there,
    // and input comes against its placement from the start.
    output = screen;
    forgetPlacements(whole);
    input.forgetSurface();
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

bool LayerSurfaceMover::press(QWidget & /*window*/, QPoint grab)
{
    drag.qtPressed(QPointF(grab));
    return true;
}

// Where the drag puts the panel: within the layout, whatever arrives.
QPoint LayerSurfaceMover::dragged() const
{
    return Outputs::inside(layoutArea(scale), drag.target(), panelSize());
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
        if (dragged() != marginCorner())
            pause.start();
        break;
    case DragTracker::Follow::Not:
        break;
    }
}

// Qt's own positions, which count where nothing else told of the press.
void LayerSurfaceMover::moveBy(QWidget & /*window*/, QPoint grab, QPoint offset)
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
    const QPointF at = drag.grabbedPoint();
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
    // The compositor went away: shown again a row taller for a frame, so
    // that Qt drops the opaque buffer it made for its stand-in screen.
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
