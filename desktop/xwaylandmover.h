#ifndef XWAYLANDMOVER_H
#define XWAYLANDMOVER_H

#include "panelmover.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QPointF>

struct xcb_connection_t;

// GNOME through Xwayland: Mutter gives an X11 window the pointer relative to
// where it last drew it, so moves that come faster than frames would be
// counted twice. The drag follows the pointer's own motion instead, which
// Xwayland passes on as XInput 2 raw events from the compositor's relative
// pointer: it does not depend on where the window was drawn. That motion goes
// on where Mutter holds the pointer at the screens' outer edges, so it is
// held there too. A device that gives no motion of its own (a tablet, a
// remote desktop's pointer, a finger) moves the panel once, at the release
// (moveBy()).
class XwaylandMover : public PanelMover, public QAbstractNativeEventFilter
{
public:
    XwaylandMover();
    ~XwaylandMover() override;

    bool press(QWidget &window, QPoint grab) override;
    void moveBy(QWidget &window, QPoint offset) override;
    void release(QWidget &window) override;

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
#else
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
#endif

private:
    QPoint corner() const;
    void follow(QPointF motion);
    bool givesMotion(uint16_t device);

    xcb_connection_t *connection = nullptr;
    uint8_t inputOpcode = 0;
    QPoint pressCorner;
    QPointF pressCursor;
    QPointF cursor;  // where the pointer's own motion has taken it since the press
    qreal ratio = 1; // the X server's pixels per Qt's
    // The motion between the X server's press and Qt's, in the X server's
    // pixels: a few events, unless the press was on another window.
    QList<QPointF> beforePress;
    int rawMoves = 0;
    QHash<uint16_t, bool> relativeDevices;
    QPoint target; // where a drag by positions alone is to end
    bool dragging = false;
};

#endif // XWAYLANDMOVER_H
