// The rules by which the panel follows a drag, where it places itself (a
// layer surface) and where Xwayland places it (GNOME): the grabbed point
// stays under the pointer, the finger or the pen, whatever the compositor
// holds back, and nothing the pointer did not do moves the panel.

#include "desktop/layershell/dragtracker.h"
#include "desktop/xwayland/xwaylanddrag.h"

#include <QtTest>

#include <cmath>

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
    quintptr made = 0;

    DragTracker::Trip make()
    {
        const auto trip = reinterpret_cast<DragTracker::Trip>(++made);
        underWay.append(trip);
        return trip;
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

// Plays a row's steps, separated by ";", on a tracker whose panel is placed
// at (500, 300) at the clock's 0. Positions in the surface, placements and
// targets in the layout, all in logical pixels:
//   at X,Y              the pointer's position, in a frame of its own
//   move DX,DY to X,Y   its motion and its position, in one frame
//   move DX,DY held     motion and no position (an edge holds the pointer)
//   motion DX,DY / pos X,Y / frame   the same, a part at a time
//   press, release      the pointer's left button
//   down N X,Y / touch N X,Y / up N  a touch point
//   qt-press X,Y / qt-move X,Y / qt-release   the panel's handlers
//   commit X,Y, confirm  a placement made, and taken by the compositor (as
//                       many of the round trips under way as that takes)
//   trip                the oldest round trip under way comes back
//   cancel              an output gone, a touch taken back
//   wait MS             the clock goes on
// GNOME, where Xwayland places the window (at (500, 300) too, on a screen
// of 1920 × 1080):
//   raw-press / raw DX,DY    the X server's raw button and raw motion
//   ratio R                  its pixels per Qt's
//   raw-pixels R             its pixels per unit of raw motion
//   x-press X,Y / x-move DX,DY / x-release   the panel's handlers
//   window X,Y               where the window is
// A simulated compositor (Compositor above), a tracker of its own:
//   sweep kwin|sway STEP TAKEN CONFIRMED DX,DY...   a mouse drag along the
//       legs in moves of at most STEP pixels, placements taken TAKEN and
//       confirmed CONFIRMED frames after their commits; checked at every frame
// A step ending in "xN" is made N times. What is checked:
//   target X,Y          where the panel's corner is to go
//   state following | let-go | idle   dragging (and the button down), or not
//   by pointer | finger | qt | none   what drags it
//   follow now | pause | not          DragTracker::follow()
//   confirmed X,Y       the placement the compositor is known to have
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

} // namespace

class TestDragTracker : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

// A mouse pressed on the panel's body at (112, 100), handed on by Qt.
#define MOUSE "at 112,100; press; qt-press 112,100; "

void TestDragTracker::rules_data()
{
    QTest::addColumn<QString>("script");

    // The mouse.
    QTest::newRow("mouse: follows its positions")
            << MOUSE "state following; by pointer; target 500,300;"
                     "move 30,-40 to 142,60; target 530,260;"
                     // Placed there: positions come against it.
                     "commit 530,260; confirm; move 5,5 to 117,105; target 535,265";
    QTest::newRow("mouse: the release's own motion counts, what Qt hands on after it not")
            << MOUSE "move 37,-35 to 149,65; commit 537,265; confirm;"
                     "motion 2,0; pos 114,100; release; frame; state let-go; target 539,265;"
                     // Qt hands the release on only after the pointer went
                     // on to × and clicked it.
                     "move 150,-20 to 264,80; press; release; target 539,265;"
                     "qt-release; state idle";
    QTest::newRow("mouse: the next drag starts where the pointer was last told to be")
            << MOUSE "move 30,0 to 142,100; release; qt-release;"
                     // Placed beyond the pointer, which stays: KWin sends no
                     // new position for that.
                     "commit 600,300; confirm; press; qt-press 42,100;"
                     "move 1,1 to 43,101; target 601,301";
    QTest::newRow("mouse: held by the barrier, settled")
            << MOUSE "move 20,0 to 132,100; commit 520,300; confirm;"
                     "move 1,0 held x100; target 520,300;"
                     // Let go by the barrier, the pointer moves on from
                     // where it was held.
                     "move 7,0 to 119,100; target 527,300";
    QTest::newRow("mouse: held by the barrier, a placement under way")
            << MOUSE "move 20,0 to 132,100; commit 520,300;"
                     "move 1,0 held x100; target 520,300;"
                     "confirm; move 7,0 to 119,100; target 527,300";
    QTest::newRow("mouse: pushed into the layout's edge, the position is the truth")
            << MOUSE "move 10,0 to 122,100; commit 510,300; confirm;"
                     // The pointer stopped at the edge after 3 of its 8
                     // pixels, then is held.
                     "move 8,0 to 115,100; target 513,300; move 300,0 held; target 513,300;"
                     "move -800,0 to -685,100; target -287,300";
    // Between a commit and its confirmation a position may come against the
    // old placement or the new one: the pointer's own motion tells which.
    QTest::newRow("mouse: a position against the new placement before it is confirmed")
            << MOUSE "move 10,0 to 122,100; commit 510,300;"
                     // sway moves the surface at once and sends where the
                     // pointer now is in it, with no motion of its own.
                     "at 112,100; target 510,300; move 6,2 to 118,102; target 516,302";
    QTest::newRow("mouse: positions against the old placement before it is confirmed")
            << MOUSE "move 10,0 to 122,100; commit 510,300;"
                     "move 6,2 to 128,102; move 4,0 to 132,102; target 520,302;"
                     "confirm; move 1,0 to 123,102; target 521,302";
    QTest::newRow("mouse: input after a confirmation still against the older placement")
            << MOUSE "move 10,0 to 122,100; commit 510,300; move 10,0 to 132,100;"
                     "commit 520,300; confirm; move 3,0 to 135,100; target 523,300;"
                     "move 3,0 to 128,100; target 526,300;"
                     "confirm; move 1,0 to 119,100; target 527,300";
    QTest::newRow("mouse: press on a button starts no drag")
            << "at 27,192; press; state idle; move 40,0 to 67,192; release; state idle;"
               // A pen's press later starts from where the pen is.
               "qt-press 112,100; by qt; target 500,300";
    QTest::newRow("mouse: press, moves and release before Qt hands on the press")
            << "at 112,100; press; move 200,100 to 312,200; release;"
               "qt-press 112,100; qt-move 312,200; target 700,400";

    // Pointers that give positions and no motion: a tablet, a remote
    // desktop, a finger, a pen through Qt.
    QTest::newRow("tablet: positions against the confirmed placement")
            << MOUSE "at 162,110; target 550,310; commit 550,310; at 192,110; target 580,310;"
                     "confirm; at 152,100; target 590,310";
    QTest::newRow("finger: the first one down drags")
            << "down 3 112,100; down 4 172,160; qt-press 112,100; by finger; state following;"
               "touch 4 22,100; touch 3 137,135;"
               // The mouse resting elsewhere takes no part.
               "move 9,9 to 1,1; target 525,335; up 3; state let-go; qt-release; state idle";
    QTest::newRow("finger: Qt's release ends the drag before the lift")
            // Qt makes a touch taken back a release; the compositor sends
            // no lift for it.
            << "down 3 112,100; qt-press 112,100; touch 3 140,100; qt-release; state idle;"
               "down 5 112,100; qt-press 112,100; by finger; touch 5 122,100; target 510,300";
    QTest::newRow("pen: a Qt press without a press of the pointer")
            << "at 20,200; qt-press 112,100; state following; by qt;"
               "qt-move 42,145; target 430,345; commit 430,345; confirm;"
               "qt-move 107,100; target 425,345; qt-release; state idle";

    // Ended from outside.
    QTest::newRow("output removed mid-drag")
            << MOUSE "move 10,10 to 122,110; cancel; state idle; by none;"
                     // The button still down moves nothing.
                     "move 50,0 to 172,110; state idle; follow not;"
                     "release; qt-release; state idle;"
                     // The next press is a drag of its own.
                     "at 112,100; press; qt-press 112,100; by pointer; target 500,300";
    QTest::newRow("touch cancelled")
            << "down 3 112,100; qt-press 112,100; touch 3 140,100; target 528,300;"
               // The compositor sends nothing more of the touch taken back.
               "cancel; state idle; touch 3 200,100; state idle; qt-release;"
               "down 5 112,100; qt-press 112,100; by finger; touch 5 122,100; target 510,300";

    // GNOME.
    QTest::newRow("GNOME mouse: follows its raw motion at Qt's moves")
            << "raw-press; x-press 112,100; raw 10,0; raw 20,-5; x-move 30,-5; window 530,295";
    QTest::newRow("GNOME mouse: raw motion after Qt's last move counts at the release")
            << "raw-press; x-press 112,100; raw 30,0; x-move 30,0; raw 25,5; window 530,300;"
               "x-release; window 555,305";
    QTest::newRow("GNOME mouse: motion between the X server's press and Qt's counts")
            << "raw 50,50; raw-press; raw 4,2; x-press 112,100; raw 6,0; x-move 10,2;"
               "window 510,302";
    QTest::newRow("GNOME mouse: held at the screen's edge while the mouse goes on")
            << "raw-press; x-press 112,100; raw 1307,0; raw 300,0; x-move 1307,0; window 1807,300;"
               "raw -800,0; x-move 507,0; x-release; window 1007,300";
    QTest::newRow("GNOME mouse at scale 2: raw motion in device pixels")
            << "ratio 2; raw-press; x-press 112,100; raw 40,-20; x-move 20,-10; window 520,290;"
               "x-release; window 520,290";
    QTest::newRow("GNOME 50 mouse at scale 2: Xwayland scaled by Mutter, raw motion in its "
                  "layout's pixels")
            << "ratio 2; raw-pixels 2; raw-press; x-press 112,100; raw 20,-10; x-move 20,-10;"
               "window 520,290; x-release; window 520,290";
    QTest::newRow("GNOME tablet, finger: moved once, at the release")
            << "raw-press; x-press 112,100; x-move 60,20; window 500,300; x-move 80,30;"
               "x-release; window 580,330";
    QTest::newRow("GNOME: a press on a button moves nothing")
            << "raw-press; raw 10,0; x-release; window 500,300";

    // The grabbed point under the pointer at every frame of a mouse drag:
    // across the barrier and back, pushed into the layout's edge and back;
    // each placement taken at once or a frame later and confirmed two frames
    // after its commit (KWin: at the end of its turn, two round trips).
    const QString barrier = QStringLiteral(" 1000,0 -1000,0 600,40");
    const QString edge = QStringLiteral(" 2360,0 -800,0 0,700 0,-200");
    const QString jumps = QStringLiteral(" 1500,0 -1500,20 1500,0 -300,0 -1000,-20");
    for (const char *kind : {"KWin", "sway"}) {
        const QString sweep = QStringLiteral("sweep %1 ").arg(QString::fromLatin1(kind).toLower());
        QTest::addRow("%s: across the barrier and back", kind) << sweep + "15 0 0" + barrier;
        QTest::addRow("%s: into the edge and back", kind) << sweep + "15 0 0" + edge;
        QTest::addRow("%s: across the barrier, placements under way", kind)
                << sweep + "100 1 2" + barrier;
        QTest::addRow("%s: jumps across the barrier, placements under way", kind)
                << sweep + "3000 1 2" + jumps;
    }

    // When the panel follows.
    QTest::newRow("mouse: placed at every frame, once the last placement is confirmed")
            << MOUSE "move 1,0 to 113,100; follow now; commit 501,300; follow not;"
                     "move 1,0 to 114,100; follow not; confirm; follow now;"
                     "commit 502,300; confirm; move 1,0 to 113,100; follow now;"
                     "release; follow not";
    QTest::newRow("a placement is confirmed by its second round trip, not its first")
            << MOUSE "move 1,0 to 113,100; commit 501,300; trip; follow not; confirmed 500,300;"
                     "trip; follow now; confirmed 501,300";
    QTest::newRow("two placements under way are confirmed in order")
            << MOUSE "move 1,0 to 113,100; commit 501,300; commit 502,300; trip; trip;"
                     "trip; confirmed 501,300; follow not; trip; confirmed 502,300; follow now";
    QTest::newRow("tablet: placed when the positions pause")
            << MOUSE "at 113,100; follow pause; wait 19; follow pause; wait 1; follow now;"
                     "commit 501,300; confirm; at 114,100; follow pause; wait 20; follow now";
    QTest::newRow("tablet: placed every 100 ms while the positions go on")
            << MOUSE "wait 19; at 113,100; follow pause; wait 19; at 114,100; follow pause;"
                     "wait 19; at 115,100; wait 19; at 116,100; wait 19; at 117,100;"
                     "follow pause; wait 19; at 118,100; follow now; target 506,300;"
                     "commit 506,300; confirm; wait 19; at 113,100; follow pause";
    QTest::newRow("finger: placed when it pauses")
            << "down 3 112,100; qt-press 112,100; touch 3 130,100; follow pause;"
               "wait 20; follow now; up 3; follow not";
    QTest::newRow("pen: placed when it pauses")
            << "qt-press 112,100; qt-move 130,100; follow pause; wait 20; follow now;"
               "commit 518,300; follow not";
}

void TestDragTracker::rules()
{
    QFETCH(QString, script);
    const QString failure = play(script);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestDragTracker)
#include "tst_dragtracker.moc"
