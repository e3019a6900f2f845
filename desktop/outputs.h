#ifndef OUTPUTS_H
#define OUTPUTS_H

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// Where a panel that places itself goes, over the outputs' rectangles in the
// compositor's logical pixels: whole on one output, so that a panel with no
// title bar to fetch it by is never lost.
namespace Outputs {

// The corner moved as little as it takes for the panel to lie whole on the
// output.
QPoint inside(const QRect &output, QPoint corner, QSize size);

// The output the point is on, or else the nearest: a pointer may be in a
// part of the layout that no output covers. -1 without outputs.
int nearest(const QList<QRect> &outputs, QPoint point);

// The panel in the middle of the output.
QPoint middle(const QRect &output, QSize size);

// Where a pointer at `from` that its device moves to `to` ends: compositors
// keep it on the outputs, so motion that would take it off them holds it at
// the edge of the output it is on, on its last pixel there (`pixel` wide).
QPointF held(const QList<QRect> &outputs, QPointF from, QPointF to, qreal pixel = 1);

} // namespace Outputs

#endif // OUTPUTS_H
