#ifndef DRAGTRACKER_H
#define DRAGTRACKER_H

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include <functional>

// The rules of a drag of a panel that places itself (a layer surface): where
// the grabbed point is, from what the compositor tells, where the panel is
// to go, and which of its placements the compositor has taken. Everything
// is in the compositor's layout, in logical pixels.
//
// The compositor tells where the pointer is only in the surface, against the
// placement it has at the time; a new placement takes effect some time after
// it is committed, and is known to have taken effect once it is confirmed.
// So:
// - a position sent while every placement is confirmed is the truth, taken
//   against that placement or, where the compositor holds positions to the
//   placement at the press (sway), against that one;
// - while one is under way, a pointer that gives motion of its own (a
//   mouse) is followed by that motion, and positions alone (a tablet, a
//   remote desktop, a finger, a pen through Qt) are taken against the last
//   confirmed placement; between drags too, where the pointer is told to be
//   is where the next drag starts;
// - motion that comes in a frame without a position moves nothing: the
//   compositor sends a position whenever the pointer moves, so the pointer
//   was held (an edge barrier, the layout's outer edge) while the device
//   moved on.
class DragTracker
{
public:
    // Milliseconds from any start: the steady clock, or a test's.
    using Clock = std::function<qint64()>;
    static qint64 steadyClock();
    explicit DragTracker(Clock clock = steadyClock);

    // What drags the panel.
    enum class Input {
        None,    // no drag
        Pointer, // the compositor's pointer, as the module's own wl_pointer sees it
        Finger,  // a touch point
        Qt,      // only Qt saw a press (a pen's tablet events): its positions
    };

    // The placement: where the compositor has the panel, and what has been
    // committed since, each confirmed in order by the second round trip
    // behind its commit (KWin still handles input of the turn that took it
    // against the old one). A trip is the mover's handle on a round trip.
    using Trip = void *;
    static constexpr int tripsPerPlacement = 2;
    // Known at once (a new surface): the rest is forgotten, and their trips
    // returned for the mover to let go.
    QList<Trip> placedAt(QPoint corner);
    // Committed, with the first round trip under way.
    void committed(QPoint corner, Trip trip);
    // A round trip came back; `another` starts the next where one is due.
    // Returns whether it confirmed its placement, and every one before it.
    bool tripReturned(Trip trip, const std::function<Trip()> &another);
    bool settled() const { return pending.isEmpty(); }
    QPoint confirmedCorner() const { return confirmed; }

    // The module's own pointer: positions in the surface and relative
    // motion, gathered into frames; its left button.
    void pointerAt(QPointF inSurface);
    void pointerMotion(QPointF delta);
    void pointerFrame();
    void pointerPressed();
    void pointerReleased();

    // Touch points: the first one down is the one that counts.
    void touchDown(int id, QPointF inSurface);
    void touchMotion(int id, QPointF inSurface);
    void touchUp(int id);

    // The panel's own handlers, as Qt delivers them: a left press on the
    // panel's body starts the drag with whatever pressed; Qt's positions
    // in the panel count only where nothing else told of the press.
    void qtPressed(QPointF inSurface);
    void qtMoved(QPointF inSurface);
    void qtReleased();
    // The drag ends at once, wherever it got to (an output gone, a touch
    // taken back by the compositor).
    void cancel();

    bool dragging() const { return input != Input::None && started; }
    // Dragging, and the button or the finger not yet let go.
    bool following() const { return dragging() && !letGo; }
    Input draggedBy() const { return input; }
    // The drag is followed by positions alone, which come against a
    // placement that may be under way: such a drag moves the panel when
    // they pause, rather than at every frame.
    bool byPositionsAlone() const { return input != Input::Pointer || !pointerGivesMotion; }
    // Whether the panel is to be placed at target() now. It follows while
    // the drag goes on and every placement is confirmed: motion of the
    // pointer's own at every frame; positions alone once they pause, and
    // meanwhile every so often, so the last one before a release comes
    // with no placement under way. AtPause: ask again after pauseLength.
    enum class Follow { Not, Now, AtPause };
    Follow follow() const;
    static constexpr int pauseLength = 20;  // ms
    static constexpr int followEvery = 100; // ms

    // Where the grabbed point is, in the layout.
    QPointF grabbedPoint() const { return grabbed; }
    // Where the panel's corner is to be.
    QPoint target() const;

private:
    void begin(Input by, QPointF layoutAt);
    QPointF againstConfirmed(QPointF inSurface) const { return QPointF(confirmed) + inSurface; }
    struct Choice
    {
        QPointF point;
        bool possible; // the motion agrees with it
    };
    Choice agreeingWith(QPointF from, QPointF motion, QPointF inSurface, bool atPress) const;

    Clock now;
    qint64 lastPlaced = 0; // when a placement was last made, or the drag began
    qint64 lastInput = 0;  // when the drag's input last told of it

    struct Placement
    {
        QPoint corner;
        Trip trip;
        int tripsLeft;
    };
    QPoint confirmed;
    QList<Placement> pending;

    // The pointer, drag or not: its last position in the surface, and the
    // frame being gathered.
    QPointF pointerInSurface;
    QPointF pointerInLayout;
    bool framePosition = false;
    QPointF frameMotion;
    bool pointerGivesMotion = false;
    int finger = -1;

    Input input = Input::None;
    bool started = false; // Qt has delivered the press to the panel
    bool letGo = false;   // the compositor has told of the release
    QPoint pressCorner;
    QPointF pressAt;
    QPointF grabbed;
};

#endif // DRAGTRACKER_H
