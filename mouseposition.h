#ifndef MOUSEPOSITION_H
#define MOUSEPOSITION_H

#include <QMouseEvent>

// The event's position in the receiving widget and on the screen, without
// Qt 6's deprecation of pos() and globalPos().
inline QPoint mousePosition(const QMouseEvent *e)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return e->position().toPoint();
#else
    return e->pos();
#endif
}

inline QPoint globalMousePosition(const QMouseEvent *e)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return e->globalPosition().toPoint();
#else
    return e->globalPos();
#endif
}

#endif // MOUSEPOSITION_H
