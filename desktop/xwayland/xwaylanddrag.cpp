#include "xwaylanddrag.h"

#include "desktop/outputs.h"

#include <utility>

void XwaylandDrag::rawPress()
{
    beforePress.clear();
    rawMoves = 0;
    rawPressed = true;
}

void XwaylandDrag::rawMotion(QPointF delta)
{
    ++rawMoves;
    if (pressedOnPanel) {
        follow(delta);
        return;
    }
    beforePress.append(delta);
    if (beforePress.size() > 256)
        beforePress.removeFirst();
}

void XwaylandDrag::pressed(QPoint corner, QPoint grab, qreal pixels, const QList<QRect> &outputs)
{
    // A press the X server's button did not make (a finger's) owns no
    // motion from before it: that was the mouse's, after its last drag.
    if (!rawPressed) {
        beforePress.clear();
        rawMoves = 0;
    }
    screens = outputs;
    ratio = pixels;
    pressCorner = corner;
    pressCursor = QPointF(corner + grab);
    cursor = pressCursor;
    for (const QPointF &delta : std::as_const(beforePress))
        follow(delta);
    beforePress.clear();
    target = corner;
    pressedOnPanel = true;
}

// The X server's motion is in its pixels, or Mutter's; the window moves in
// Qt's.
void XwaylandDrag::follow(QPointF delta)
{
    cursor = Outputs::held(screens, cursor, cursor + delta * rawPixels / ratio, 1 / ratio);
}

QPoint XwaylandDrag::byMotion() const
{
    return pressCorner + (cursor - pressCursor).toPoint();
}

// Positions alone come as Xwayland has the window, which is ahead of where
// Mutter last drew it for a while after each move; and a finger's lifting
// comes with its last position taken against where the window is when it
// lifts. Such a drag moves the window once, at the release: its positions
// then all come against the window where it was pressed.
std::optional<QPoint> XwaylandDrag::moved(QPoint corner, QPoint offset)
{
    if (!pressedOnPanel)
        return std::nullopt;
    if (rawMoves)
        return byMotion();
    target = corner + offset;
    return std::nullopt;
}

// The last of the pointer's motion may have come after Qt's last move.
std::optional<QPoint> XwaylandDrag::released()
{
    rawPressed = false;
    if (!pressedOnPanel)
        return std::nullopt;
    pressedOnPanel = false;
    return rawMoves ? byMotion() : target;
}
