// The drag tracker's scripted steps, and a simulated compositor that drags
// through it (see dragscript.h).

#include "dragscript.h"

#include "desktop/layershell/dragtracker.h"
#include "desktop/xwayland/xwaylanddrag.h"

#include <QRectF>
#include <QStringList>
#include <QtMath>

#include <cmath>
#include <deque>

namespace {

const QPointF grab(112, 100); // the press, in the panel

QPointF point(const QString &text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    Q_ASSERT(xy.size() == 2);
    return {xy.at(0).toDouble(), xy.at(1).toDouble()};
}

// Round trips to the compositor, answered in the order they were made, as a
// mover makes them for each placement it commits.
struct RoundTrips
{
    explicit RoundTrips(DragTracker &drag)
        : drag(drag)
    { }

    DragTracker &drag;
    QList<DragTracker::Trip> underWay;
    std::deque<char> made; // a trip is one of these, which stay where they are

    DragTracker::Trip make()
    {
        made.emplace_back();
        underWay.append(&made.back());
        return underWay.last();
    }
    void commit(QPoint corner) { drag.committed(corner, make()); }
    // The oldest one comes back; whether it confirmed a placement.
    bool answer()
    {
        return !underWay.isEmpty()
                && drag.tripReturned(underWay.takeFirst(), [this] { return make(); });
    }
    // As many as it takes to confirm the oldest placement under way.
    void confirm()
    {
        while (!underWay.isEmpty() && !answer()) { }
    }
};

// A compositor as a mouse drag meets it: the pointer held at the layout's
// edges and, for its first 100 pixels, at an edge barrier between two
// outputs, while the mouse's motion goes on; positions in the surface
// against the placement now (KWin) or at the press (sway); a placement
// taken and confirmed some frames after it is committed (at once by
// default), one at a time.
struct Compositor
{
    bool positionsAtPress = false;
    int takenAfter = 0;     // frames
    int confirmedAfter = 0; // frames
    QRectF layout {0, 0, 2560, 800};
    double border = 1280; // between the two outputs
    double barrier = 100;
    double pushed = 0;

    DragTracker drag;
    RoundTrips trips {drag};
    QPoint placement {500, 300}; // where the compositor has the panel
    QPoint committed = placement;
    int toTake = 0;
    int toConfirm = 0;
    QPoint pressPlacement;
    QPointF pointer = QPointF(placement) + grab;
    bool pressed = false;

    Compositor()
    {
        drag.placedAt(placement);
        sendPosition();
        drag.pointerFrame();
    }

    QPointF inSurface() const
    {
        return pointer - QPointF(positionsAtPress && pressed ? pressPlacement : placement);
    }
    void sendPosition() { drag.pointerAt(inSurface()); }

    void press()
    {
        pressed = true;
        pressPlacement = placement;
        drag.pointerPressed();
        drag.qtPressed(inSurface());
    }

    void move(QPointF motion)
    {
        QPointF next = pointer + motion;
        next.rx() = qBound(layout.left(), next.x(), layout.right() - 1);
        next.ry() = qBound(layout.top(), next.y(), layout.bottom() - 1);
        const bool crossing = (pointer.x() < border) != (next.x() < border);
        if (crossing && pushed < barrier) {
            // Held at the border for what is left of the barrier; a longer
            // move goes on past it by the rest.
            const bool rightwards = pointer.x() < border;
            const double past = rightwards ? next.x() - (border - 1) : border - next.x();
            const double held = std::min(barrier - pushed, past);
            pushed += held;
            next.rx() += rightwards ? -held : held;
        } else if (!crossing) {
            pushed = 0;
        }
        drag.pointerMotion(motion);
        if (next != pointer) {
            pointer = next;
            sendPosition();
        }
        drag.pointerFrame();
        if (toConfirm > 0) {
            if (--toTake == 0)
                placement = committed;
            if (--toConfirm == 0)
                trips.confirm();
        }
        // The mover follows once the last placement is confirmed.
        if (toConfirm == 0 && drag.dragging() && drag.settled() && drag.target() != committed) {
            committed = drag.target();
            trips.commit(committed);
            toTake = takenAfter;
            toConfirm = confirmedAfter;
            if (toTake == 0)
                placement = committed;
            if (toConfirm == 0)
                trips.confirm();
        }
    }

    QPoint under() const { return (pointer - grab).toPoint(); }
};

// The grabbed point within a pixel of the pointer at every frame of a mouse
// drag along the legs, each in moves of at most `step` pixels, on a
// compositor of either kind.
QString sweep(bool positionsAtPress, int step, int takenAfter, int confirmedAfter,
              const QList<QPointF> &legs)
{
    Compositor compositor;
    compositor.positionsAtPress = positionsAtPress;
    compositor.takenAfter = takenAfter;
    compositor.confirmedAfter = confirmedAfter;
    compositor.press();
    for (const QPointF &leg : legs) {
        const int moves = qCeil(std::max(std::abs(leg.x()), std::abs(leg.y())) / step);
        for (int i = 0; i < moves; ++i) {
            compositor.move(leg / moves);
            const QPoint off = compositor.drag.target() - compositor.under();
            if (off.manhattanLength() > 1)
                return QStringLiteral("the pointer at (%1, %2), the panel off by (%3, %4)")
                        .arg(compositor.pointer.x())
                        .arg(compositor.pointer.y())
                        .arg(off.x())
                        .arg(off.y());
        }
    }
    return {};
}

} // namespace

QString play(const QString &script)
{
    qint64 clock = 0;
    DragTracker drag([&clock] { return clock; });
    drag.placedAt({500, 300});
    RoundTrips trips {drag};
    XwaylandDrag gnome;
    QPoint window(500, 300);
    qreal ratio = 1;
    const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &text : steps) {
        QStringList w = text.simplified().split(QLatin1Char(' '));
        int times = 1;
        if (w.size() > 1 && w.last().startsWith(QLatin1Char('x'))) {
            times = w.takeLast().mid(1).toInt();
        }
        const QString &verb = w.at(0);
        const auto arg = [&w](int i) { return w.value(i); };
        const auto failed = [&text](const QString &got) {
            return QStringLiteral("at \"%1\": %2").arg(text.simplified(), got);
        };
        for (int i = 0; i < times; ++i) {
            if (verb == QLatin1String("at")) {
                drag.pointerAt(point(arg(1)));
                drag.pointerFrame();
            } else if (verb == QLatin1String("move")) {
                drag.pointerMotion(point(arg(1)));
                if (arg(2) == QLatin1String("to"))
                    drag.pointerAt(point(arg(3)));
                drag.pointerFrame();
            } else if (verb == QLatin1String("motion")) {
                drag.pointerMotion(point(arg(1)));
            } else if (verb == QLatin1String("pos")) {
                drag.pointerAt(point(arg(1)));
            } else if (verb == QLatin1String("frame")) {
                drag.pointerFrame();
            } else if (verb == QLatin1String("press")) {
                drag.pointerPressed();
            } else if (verb == QLatin1String("release")) {
                drag.pointerReleased();
            } else if (verb == QLatin1String("down")) {
                drag.touchDown(arg(1).toInt(), point(arg(2)));
            } else if (verb == QLatin1String("touch")) {
                drag.touchMotion(arg(1).toInt(), point(arg(2)));
            } else if (verb == QLatin1String("up")) {
                drag.touchUp(arg(1).toInt());
            } else if (verb == QLatin1String("qt-press")) {
                drag.qtPressed(point(arg(1)));
            } else if (verb == QLatin1String("qt-move")) {
                drag.qtMoved(point(arg(1)));
            } else if (verb == QLatin1String("qt-release")) {
                drag.qtReleased();
            } else if (verb == QLatin1String("commit")) {
                trips.commit(point(arg(1)).toPoint());
            } else if (verb == QLatin1String("confirm")) {
                trips.confirm();
            } else if (verb == QLatin1String("trip")) {
                trips.answer();
            } else if (verb == QLatin1String("cancel")) {
                drag.cancel();
            } else if (verb == QLatin1String("wait")) {
                clock += arg(1).toInt();
            } else if (verb == QLatin1String("sweep")) {
                QList<QPointF> legs;
                for (const QString &leg : w.mid(5))
                    legs.append(point(leg));
                const QString off = sweep(arg(1) == QLatin1String("sway"), arg(2).toInt(),
                                          arg(3).toInt(), arg(4).toInt(), legs);
                if (!off.isEmpty())
                    return failed(off);
            } else if (verb == QLatin1String("raw-press")) {
                gnome.rawPress();
            } else if (verb == QLatin1String("raw")) {
                gnome.rawMotion(point(arg(1)));
            } else if (verb == QLatin1String("ratio")) {
                ratio = arg(1).toDouble();
            } else if (verb == QLatin1String("raw-pixels")) {
                gnome.setRawPixels(arg(1).toDouble());
            } else if (verb == QLatin1String("x-press")) {
                gnome.pressed(window, point(arg(1)).toPoint(), ratio, {QRect(0, 0, 1920, 1080)});
            } else if (verb == QLatin1String("x-move")) {
                window = gnome.moved(window, point(arg(1)).toPoint()).value_or(window);
            } else if (verb == QLatin1String("x-release")) {
                window = gnome.released().value_or(window);
            } else if (verb == QLatin1String("window")) {
                if (window != point(arg(1)).toPoint())
                    return failed(QStringLiteral("the window is at (%1, %2)")
                                          .arg(window.x())
                                          .arg(window.y()));
            } else if (verb == QLatin1String("target")) {
                const QPoint want = point(arg(1)).toPoint();
                if (drag.target() != want)
                    return failed(QStringLiteral("the target is (%1, %2)")
                                          .arg(drag.target().x())
                                          .arg(drag.target().y()));
            } else if (verb == QLatin1String("state")) {
                const QString got = drag.following() ? QStringLiteral("following")
                        : drag.dragging()            ? QStringLiteral("let-go")
                                                     : QStringLiteral("idle");
                if (got != arg(1))
                    return failed(got);
            } else if (verb == QLatin1String("by")) {
                static const char *const names[] = {"none", "pointer", "finger", "qt"};
                const QString got = QLatin1String(names[int(drag.draggedBy())]);
                if (got != arg(1))
                    return failed(QStringLiteral("dragged by ") + got);
            } else if (verb == QLatin1String("confirmed")) {
                const QPoint want = point(arg(1)).toPoint();
                if (drag.confirmedCorner() != want)
                    return failed(QStringLiteral("the confirmed placement is (%1, %2)")
                                          .arg(drag.confirmedCorner().x())
                                          .arg(drag.confirmedCorner().y()));
            } else if (verb == QLatin1String("follow")) {
                static const char *const names[] = {"not", "now", "pause"};
                const QString got = QLatin1String(names[int(drag.follow())]);
                if (got != arg(1))
                    return failed(QStringLiteral("follows ") + got);
            } else {
                return failed(QStringLiteral("no such step"));
            }
        }
    }
    return {};
}
