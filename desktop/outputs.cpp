/*
 * Plain geometry over the outputs' rectangles, with no state of its own: callers pass the list in.
 * Panels and points are kept on an output by clamping, and held asks nearest which output to clamp
 * to when the new point is on none. QRect's right and bottom are the last pixels inside, hence the
 * + 1 where an edge is meant.
 */
#include "outputs.h"

#include <QtGlobal>

namespace Outputs {

QPoint inside(const QRect &output, QPoint corner, QSize size)
{
    // On an output from 0 to 1919, a panel 300 wide gets x = 1620 at most.
    return {qBound(output.left(), corner.x(), output.right() + 1 - size.width()),
            qBound(output.top(), corner.y(), output.bottom() + 1 - size.height())};
}

int nearest(const QList<QRect> &outputs, QPoint point)
{
    int found = -1;
    qint64 best = -1;
    for (int i = 0; i < outputs.size(); ++i) {
        const QRect &area = outputs[i];
        const QPoint gap(point.x() - qBound(area.left(), point.x(), area.right()),
                         point.y() - qBound(area.top(), point.y(), area.bottom()));
        const qint64 distance = qint64(gap.x()) * gap.x() + qint64(gap.y()) * gap.y();
        // Strict, so of outputs equally near the first in the list wins.
        if (best < 0 || distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

QPointF held(const QList<QRect> &outputs, QPointF from, QPointF to, qreal pixel)
{
    const auto on = [](const QRect &output, QPointF point) {
        return point.x() >= output.left() && point.x() < output.right() + 1
                && point.y() >= output.top() && point.y() < output.bottom() + 1;
    };
    for (const QRect &output : outputs) {
        if (on(output, to))
            return to;
    }
    const int current = nearest(outputs, from.toPoint());
    if (current < 0)
        return to;
    const QRect &output = outputs[current];
    return {qBound(qreal(output.left()), to.x(), output.right() + 1 - pixel),
            qBound(qreal(output.top()), to.y(), output.bottom() + 1 - pixel)};
}

QPoint middle(const QRect &output, QSize size)
{
    return output.topLeft()
            + QPoint((output.width() - size.width()) / 2, (output.height() - size.height()) / 2);
}

} // namespace Outputs
