#ifndef XWAYLANDDRAG_H
#define XWAYLANDDRAG_H

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <optional>

// The rules of a drag of a window that Xwayland places (GNOME), in Qt's
// pixels: the pointer's own motion, as the X server's raw events tell it,
// takes the grabbed point along, held at the screens' outer edges as Mutter
// holds the pointer. Positions alone (a tablet, a remote desktop's pointer,
// a finger), which come against where Mutter last drew the window, move it
// once, at the release.
class XwaylandDrag
{
public:
    // The X server's pixels per unit of its raw motion: 1, or Xwayland's
    // scale where Mutter scales it and passes the motion on unscaled.
    void setRawPixels(qreal pixels) { rawPixels = pixels; }

    // The raw events, in the X server's pixels: the left button, and the
    // motion of a device that moves by itself.
    void rawPress();
    void rawMotion(QPointF delta);

    // Qt's press on the panel's body: the window's corner, the press in
    // the window, the X server's pixels per Qt's, the screens.
    void pressed(QPoint corner, QPoint grab, qreal pixels, const QList<QRect> &outputs);
    // Qt's move by `offset` from the press, the window at `corner`: where
    // the window is to go now, if it moves now.
    std::optional<QPoint> moved(QPoint corner, QPoint offset);
    // Where the window is to go at the release, if it was dragged.
    std::optional<QPoint> released();

private:
    QPoint byMotion() const;
    void follow(QPointF delta);

    QList<QRect> screens;
    QPoint pressCorner;
    QPointF pressCursor;
    QPointF cursor;  // where the pointer's own motion has taken it since the press
    qreal ratio = 1; // the X server's pixels per Qt's
    qreal rawPixels = 1;
    // The motion between the X server's press and Qt's: a few events,
    // unless the press was on another window.
    QList<QPointF> beforePress;
    int rawMoves = 0;
    bool rawPressed = false; // the X server's button went down for this press
    QPoint target;           // where a drag by positions alone is to end
    bool pressedOnPanel = false;
};

#endif // XWAYLANDDRAG_H
