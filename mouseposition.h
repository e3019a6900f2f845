#ifndef MOUSEPOSITION_H
#define MOUSEPOSITION_H

#include <QMouseEvent>

// The event's position in the receiving widget, without Qt 6's deprecation
// of pos().
inline QPoint mousePosition(const QMouseEvent *e)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return e->position().toPoint();
#else
    return e->pos();
#endif
}

#endif // MOUSEPOSITION_H
