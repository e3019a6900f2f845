// The rules by which a panel that places itself (a layer surface) follows a
// drag: the grabbed point stays under the pointer, the finger or the pen,
// whatever the compositor holds back, and nothing the pointer did not do
// moves the panel.

#include "desktop/dragtracker.h"

#include <QtTest>

#include <cmath>
#include <optional>

namespace {

const QPoint corner(500, 300); // where the compositor has the panel
const QPointF grab(112, 100);  // the press, in the panel

// One frame of the compositor's pointer: its motion, and its position in
// the surface where it sent one.
void frame(DragTracker &drag, QPointF motion, std::optional<QPointF> inSurface)
{
    if (!motion.isNull())
        drag.pointerMotion(motion);
    if (inSurface)
        drag.pointerAt(*inSurface);
    drag.pointerFrame();
}

// A mouse pressed on the panel's body and handed to the panel by Qt.
DragTracker mouseDrag()
{
    DragTracker drag;
    drag.placedAt(corner);
    frame(drag, {}, grab);
    drag.pointerPressed();
    drag.qtPressed(grab);
    return drag;
}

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
                drag.confirmed();
        }
        // The mover follows once the last placement is confirmed.
        if (toConfirm == 0 && drag.dragging() && drag.settled() && drag.target() != committed) {
            committed = drag.target();
            drag.committed(committed);
            toTake = takenAfter;
            toConfirm = confirmedAfter;
            if (toTake == 0)
                placement = committed;
            if (toConfirm == 0)
                drag.confirmed();
        }
    }

    QPoint under() const { return (pointer - grab).toPoint(); }
};

} // namespace

class TestDragTracker : public QObject
{
    Q_OBJECT

private slots:
    void mouseFollowsItsPositions();
    void heldPointerMovesNothing_data();
    void heldPointerMovesNothing();
    void motionFollowsBetweenConfirmations();
    void underThePointerAllAlong_data();
    void underThePointerAllAlong();
    void positionsAloneComeAgainstTheConfirmedPlacement();
    void finger();
    void penThroughQt();
    void pressOnAButtonStartsNoDrag();
    void burstBeforeQtPresses();
    void cancelEndsTheDrag();
};

void TestDragTracker::mouseFollowsItsPositions()
{
    DragTracker drag = mouseDrag();
    QVERIFY(drag.dragging());
    QCOMPARE(drag.draggedBy(), DragTracker::Input::Pointer);
    QCOMPARE(drag.target(), corner);
    frame(drag, {30, -40}, grab + QPointF(30, -40));
    QCOMPARE(drag.target(), corner + QPoint(30, -40));
    QVERIFY(!drag.byPositionsAlone());
    // The panel placed there and confirmed: positions come against it.
    drag.committed(corner + QPoint(30, -40));
    drag.confirmed();
    frame(drag, {5, 5}, grab + QPointF(5, 5));
    QCOMPARE(drag.target(), corner + QPoint(35, -35));
    // Let go with a last move; Qt hands the release on only after the
    // pointer went on to × and clicked it.
    drag.pointerMotion({2, 0});
    drag.pointerAt(grab + QPointF(7, 5));
    drag.pointerReleased();
    drag.pointerFrame();
    QVERIFY(drag.dragging());
    QVERIFY(!drag.following());
    frame(drag, {150, -20}, grab + QPointF(157, -15));
    drag.pointerPressed();
    drag.pointerReleased();
    QCOMPARE(drag.target(), corner + QPoint(37, -35));
    drag.qtReleased();
    QVERIFY(!drag.dragging());
    // The panel is placed a little beyond the pointer, which stays on ×;
    // KWin sends no new position for that.
    drag.committed(corner + QPoint(197, -45));
    drag.confirmed();
    drag.pointerPressed();
    drag.qtPressed(grab);
    frame(drag, {1, 1}, grab + QPointF(-9, -9));
    QCOMPARE(drag.target(), corner + QPoint(198, -44));
}

// The device goes on while the pointer stays: an edge barrier between two
// outputs holds it for 100 pixels, the layout's edge for good. The
// compositor then sends motion but no position.
void TestDragTracker::heldPointerMovesNothing_data()
{
    QTest::addColumn<bool>("underWay"); // a placement not yet confirmed
    QTest::newRow("settled") << false;
    QTest::newRow("a placement under way") << true;
}

void TestDragTracker::heldPointerMovesNothing()
{
    QFETCH(bool, underWay);
    DragTracker drag = mouseDrag();
    frame(drag, {20, 0}, grab + QPointF(20, 0));
    drag.committed(corner + QPoint(20, 0));
    if (!underWay)
        drag.confirmed();
    for (int i = 0; i < 100; ++i)
        frame(drag, {1, 0}, std::nullopt);
    QCOMPARE(drag.target(), corner + QPoint(20, 0));
    // Let go by the barrier, the pointer moves on from where it was held.
    drag.confirmed();
    frame(drag, {7, 0}, grab + QPointF(7, 0));
    QCOMPARE(drag.target(), corner + QPoint(27, 0));
}

// Between a commit and its confirmation a position may come against the old
// placement or the new one: the pointer's own motion tells how far it went.
void TestDragTracker::motionFollowsBetweenConfirmations()
{
    DragTracker drag = mouseDrag();
    frame(drag, {10, 0}, grab + QPointF(10, 0));
    drag.committed(corner + QPoint(10, 0));
    // Against the new placement already (sway moves the surface at once and
    // sends where the pointer now is in it), with no motion of its own.
    frame(drag, {}, grab);
    QCOMPARE(drag.target(), corner + QPoint(10, 0));
    // Against the old placement.
    frame(drag, {6, 2}, grab + QPointF(16, 2));
    frame(drag, {4, 0}, grab + QPointF(20, 2));
    QCOMPARE(drag.target(), corner + QPoint(20, 2));
    QVERIFY(!drag.settled());
    drag.confirmed();
    QVERIFY(drag.settled());
    QCOMPARE(drag.confirmedCorner(), corner + QPoint(10, 0));
    // Settled, a position is the truth, whatever the motion says: the
    // pointer stopped at the layout's edge after 3 of its 8 pixels.
    frame(drag, {8, 0}, grab + QPointF(13, 2));
    QCOMPARE(drag.target(), corner + QPoint(23, 2));
}

// The grabbed point stays under the pointer at every frame of a mouse drag:
// across the barrier and back, and pushed into the layout's edge and back.
void TestDragTracker::underThePointerAllAlong_data()
{
    QTest::addColumn<bool>("positionsAtPress");
    QTest::addColumn<QList<QPointF>>("legs");
    QTest::addColumn<int>("step"); // the longest move, in pixels
    // Frames from a commit until the compositor takes the placement, and
    // until it is confirmed (KWin: at the end of its turn, two round trips).
    QTest::addColumn<int>("takenAfter");
    QTest::addColumn<int>("confirmedAfter");

    const QList<QPointF> barrier {{1000, 0}, {-1000, 0}, {600, 40}};
    const QList<QPointF> edge {{2060 + 300, 0}, {-800, 0}, {0, 700}, {0, -200}};
    const QList<QPointF> jumps {{1500, 0}, {-1500, 20}, {1500, 0}, {-300, 0}, {-1000, -20}};
    QTest::newRow("KWin: across the barrier and back") << false << barrier << 15 << 0 << 0;
    QTest::newRow("sway: across the barrier and back") << true << barrier << 15 << 0 << 0;
    QTest::newRow("KWin: into the edge and back") << false << edge << 15 << 0 << 0;
    QTest::newRow("sway: into the edge and back") << true << edge << 15 << 0 << 0;
    QTest::newRow("KWin: across the barrier, placements under way")
            << false << barrier << 100 << 1 << 2;
    QTest::newRow("sway: across the barrier, placements under way")
            << true << barrier << 100 << 1 << 2;
    QTest::newRow("KWin: jumps across the barrier, placements under way")
            << false << jumps << 3000 << 1 << 2;
    QTest::newRow("sway: jumps across the barrier, placements under way")
            << true << jumps << 3000 << 1 << 2;
}

void TestDragTracker::underThePointerAllAlong()
{
    QFETCH(bool, positionsAtPress);
    QFETCH(QList<QPointF>, legs);
    QFETCH(int, step);
    QFETCH(int, takenAfter);
    QFETCH(int, confirmedAfter);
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
                QFAIL(qPrintable(
                        QStringLiteral("the pointer at (%1, %2), the panel off by (%3, %4)")
                                .arg(compositor.pointer.x())
                                .arg(compositor.pointer.y())
                                .arg(off.x())
                                .arg(off.y())));
        }
    }
}

// A tablet or a remote desktop's pointer gives positions and no motion.
void TestDragTracker::positionsAloneComeAgainstTheConfirmedPlacement()
{
    DragTracker drag = mouseDrag();
    frame(drag, {}, grab + QPointF(50, 10));
    QVERIFY(drag.byPositionsAlone());
    QCOMPARE(drag.target(), corner + QPoint(50, 10));
    drag.committed(corner + QPoint(50, 10));
    frame(drag, {}, grab + QPointF(80, 10));
    QCOMPARE(drag.target(), corner + QPoint(80, 10));
    drag.confirmed();
    frame(drag, {}, grab + QPointF(40, 0));
    QCOMPARE(drag.target(), corner + QPoint(90, 10));
}

void TestDragTracker::finger()
{
    DragTracker drag;
    drag.placedAt(corner);
    drag.touchDown(3, grab);
    drag.touchDown(4, grab + QPointF(60, 60)); // a second finger changes nothing
    drag.qtPressed(grab);
    QCOMPARE(drag.draggedBy(), DragTracker::Input::Finger);
    QVERIFY(drag.byPositionsAlone());
    drag.touchMotion(4, grab + QPointF(-90, 0));
    drag.touchMotion(3, grab + QPointF(25, 35));
    // The mouse resting elsewhere does not take part.
    frame(drag, {9, 9}, QPointF(1, 1));
    QCOMPARE(drag.target(), corner + QPoint(25, 35));
    drag.touchUp(3);
    drag.qtReleased();
    QVERIFY(!drag.dragging());
}

// A pen reaches Qt as tablet events, which Qt makes a mouse of: the
// module's own pointer never sees it press.
void TestDragTracker::penThroughQt()
{
    DragTracker drag;
    drag.placedAt(corner);
    // Where the mouse last was, long ago.
    frame(drag, {}, QPointF(20, 200));
    drag.qtPressed(grab);
    QVERIFY(drag.dragging());
    QCOMPARE(drag.draggedBy(), DragTracker::Input::Qt);
    QVERIFY(drag.byPositionsAlone());
    drag.qtMoved(grab + QPointF(-70, 45));
    QCOMPARE(drag.target(), corner + QPoint(-70, 45));
    drag.committed(corner + QPoint(-70, 45));
    drag.confirmed();
    drag.qtMoved(grab + QPointF(-5, 0));
    QCOMPARE(drag.target(), corner + QPoint(-75, 45));
}

// The button takes the press: the panel's handlers never see it.
void TestDragTracker::pressOnAButtonStartsNoDrag()
{
    DragTracker drag;
    drag.placedAt(corner);
    frame(drag, {}, QPointF(27, 192));
    drag.pointerPressed();
    QVERIFY(!drag.dragging());
    frame(drag, {40, 0}, QPointF(67, 192));
    drag.pointerReleased();
    QVERIFY(!drag.dragging());
    // A pen's press later starts from where the pen is, not the mouse.
    drag.qtPressed(grab);
    QCOMPARE(drag.draggedBy(), DragTracker::Input::Qt);
    QCOMPARE(drag.target(), corner);
}

// Press, moves and release in one batch that Qt hands on only afterwards:
// the placement did not change meanwhile, so Qt's positions are exact.
void TestDragTracker::burstBeforeQtPresses()
{
    DragTracker drag;
    drag.placedAt(corner);
    frame(drag, {}, grab);
    drag.pointerPressed();
    frame(drag, {200, 100}, grab + QPointF(200, 100));
    drag.pointerReleased();
    drag.qtPressed(grab);
    drag.qtMoved(grab + QPointF(200, 100));
    QCOMPARE(drag.target(), corner + QPoint(200, 100));
}

void TestDragTracker::cancelEndsTheDrag()
{
    DragTracker drag = mouseDrag();
    frame(drag, {10, 10}, grab + QPointF(10, 10));
    drag.cancel();
    QVERIFY(!drag.dragging());
    QCOMPARE(drag.draggedBy(), DragTracker::Input::None);
    // The release that follows (or never comes) starts nothing, and the next
    // press is a drag of its own.
    drag.pointerReleased();
    drag.qtReleased();
    QVERIFY(!drag.dragging());
    frame(drag, {}, grab);
    drag.pointerPressed();
    drag.qtPressed(grab);
    QCOMPARE(drag.draggedBy(), DragTracker::Input::Pointer);
    QCOMPARE(drag.target(), corner);
}

QTEST_GUILESS_MAIN(TestDragTracker)
#include "tst_dragtracker.moc"
