#include "dragtracker.h"

#include <chrono>
#include <utility>

qint64 DragTracker::steadyClock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DragTracker::DragTracker(Clock clock)
    : now(std::move(clock))
{ }

QList<DragTracker::Trip> DragTracker::placedAt(QPoint corner)
{
    QList<Trip> trips;
    for (const Placement &placement : std::as_const(pending))
        trips.append(placement.trip);
    confirmed = corner;
    pending.clear();
    lastPlaced = now();
    return trips;
}

void DragTracker::committed(QPoint corner, Trip trip)
{
    pending.append({corner, trip, tripsPerPlacement});
    lastPlaced = now();
}

// Round trips come back in the order they were made: one that confirms a
// placement confirms those before it too.
bool DragTracker::tripReturned(Trip trip, const std::function<Trip()> &another)
{
    for (int i = 0; i < pending.size(); ++i) {
        Placement &placement = pending[i];
        if (placement.trip != trip)
            continue;
        if (--placement.tripsLeft > 0) {
            placement.trip = another();
            return false;
        }
        confirmed = placement.corner;
        pending.erase(pending.begin(), pending.begin() + i + 1);
        return true;
    }
    return false;
}

void DragTracker::pointerAt(QPointF inSurface)
{
    pointerInSurface = inSurface;
    framePosition = true;
}

void DragTracker::pointerMotion(QPointF delta)
{
    frameMotion += delta;
}

void DragTracker::pointerFrame()
{
    if (input == Input::Pointer && !letGo) {
        // A pointer that moves by itself does so in every frame that moves
        // it; one that only jumps (a tablet, a remote desktop) sends none.
        if (!frameMotion.isNull())
            pointerGivesMotion = true;
        if (framePosition || !frameMotion.isNull())
            lastInput = now();
        if (!framePosition)
            ; // held while the device moved on: the grabbed point stays
        else if (!pointerGivesMotion)
            grabbed = againstConfirmed(pointerInSurface);
        else
            grabbed = agreeingWith(grabbed, frameMotion, pointerInSurface, true).point;
    }
    // Where the pointer was last told to be: KWin tells nothing when the
    // panel moves under a pointer that stays.
    if (framePosition && input == Input::Pointer && !letGo) {
        pointerInLayout = grabbed;
    } else if (framePosition) {
        // sway tells where a pointer that stays now is in a surface placed
        // anew, before the placement is confirmed; a jump (a tablet) agrees
        // with no motion, and comes against the confirmed placement.
        const Choice told = agreeingWith(pointerInLayout, frameMotion, pointerInSurface, false);
        pointerInLayout = told.possible ? told.point : againstConfirmed(pointerInSurface);
    }
    framePosition = false;
    frameMotion = QPointF();
}

void DragTracker::pointerPressed()
{
    if (input == Input::None)
        begin(Input::Pointer, pointerInLayout);
}

// Qt hands the release on later, after what the pointer does next (a move
// to ×, a click there): that is not part of the drag. The motion that came
// with the release is.
void DragTracker::pointerReleased()
{
    if (input != Input::Pointer)
        return;
    pointerFrame();
    letGo = true;
    // Pressed on a button rather than the panel's body: no drag.
    if (!started)
        input = Input::None;
}

void DragTracker::touchDown(int id, QPointF inSurface)
{
    if (finger >= 0)
        return;
    finger = id;
    if (input == Input::None)
        begin(Input::Finger, againstConfirmed(inSurface));
}

void DragTracker::touchMotion(int id, QPointF inSurface)
{
    if (id == finger && input == Input::Finger && !letGo) {
        grabbed = againstConfirmed(inSurface);
        lastInput = now();
    }
}

void DragTracker::touchUp(int id)
{
    if (id != finger)
        return;
    finger = -1;
    if (input != Input::Finger)
        return;
    letGo = true;
    if (!started)
        input = Input::None;
}

void DragTracker::qtPressed(QPointF inSurface)
{
    // Neither the pointer nor a finger pressed as far as the compositor
    // told this module: a pen, or anything else Qt makes a mouse of.
    if (input == Input::None)
        begin(Input::Qt, againstConfirmed(inSurface));
    started = true;
    lastPlaced = lastInput = now();
}

void DragTracker::qtMoved(QPointF inSurface)
{
    if (input == Input::Qt) {
        grabbed = againstConfirmed(inSurface);
        lastInput = now();
    }
}

void DragTracker::qtReleased()
{
    cancel();
}

void DragTracker::cancel()
{
    input = Input::None;
    started = false;
    finger = -1;
}

// Compositors differ in what a position during a press is against: KWin
// the placement it has now, which may be one under way, sway the one the
// surface had when the button went down (`atPress`). The pointer's own
// motion from where it was tells which: an edge may hold the pointer back,
// never push it on, so it moved at most as far as the motion, the same
// way; of the candidates that did, the one nearest to where the motion
// alone would put it. Motion alone would keep what an edge held back for
// good.
DragTracker::Choice DragTracker::agreeingWith(QPointF from, QPointF motion, QPointF inSurface,
                                              bool atPress) const
{
    const QPointF byMotion = from + motion;
    const auto within = [](qreal moved, qreal by) {
        constexpr qreal slack = 1; // positions come in fractions of a pixel
        return by >= 0 ? moved >= -slack && moved <= by + slack
                       : moved <= slack && moved >= by - slack;
    };
    const auto rank = [&](QPointF p) {
        const QPointF moved = p - from;
        const bool possible = within(moved.x(), motion.x()) && within(moved.y(), motion.y());
        return std::make_pair(!possible, (p - byMotion).manhattanLength());
    };
    QPointF best = QPointF(atPress ? pressCorner : confirmed) + inSurface;
    const auto consider = [&](QPoint corner) {
        const QPointF candidate = QPointF(corner) + inSurface;
        if (rank(candidate) <= rank(best))
            best = candidate;
    };
    for (const Placement &placement : pending)
        consider(placement.corner);
    if (atPress)
        consider(confirmed);
    return {best, !rank(best).first};
}

DragTracker::Follow DragTracker::follow() const
{
    if (!following() || !settled())
        return Follow::Not;
    if (!byPositionsAlone())
        return Follow::Now;
    const qint64 t = now();
    if (t - lastInput >= pauseLength || t - lastPlaced >= followEvery)
        return Follow::Now;
    return Follow::AtPause;
}

QPoint DragTracker::target() const
{
    return pressCorner + (grabbed - pressAt).toPoint();
}

// The grabbed point is where the press was, against the placement then
// confirmed.
void DragTracker::begin(Input by, QPointF layoutAt)
{
    input = by;
    started = false;
    letGo = false;
    pointerGivesMotion = false;
    pressCorner = confirmed;
    pressAt = layoutAt;
    grabbed = layoutAt;
}
