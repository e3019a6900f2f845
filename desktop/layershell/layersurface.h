#ifndef LAYERSURFACE_H
#define LAYERSURFACE_H

#include "desktop/panelmover.h"
#include "dragtracker.h"
#include "seatinput.h"

#include <QObject>
#include <QSize>
#include <QTimer>

namespace LayerShellQt {
class Window;
}
class QScreen;
struct wl_callback;

// The panel as a layer surface in the top layer (sway, KDE Plasma): above
// ordinary windows, below full-screen ones, on no workspace of its own,
// taking the keyboard when clicked. Qt gives such a window no position, so
// it is placed by its margins from its output's top left corner.
//
// A drag is followed by what the seat tells (SeatInput) or, for a pen, by
// Qt's own positions, by the rules of DragTracker; the placement's rules are
// Outputs'. Released over another output, the panel moves there, whole.
class LayerSurfaceMover : public QObject, public PanelMover
{
public:
    // qtScale: Qt's own scale factor, from its pixels to the compositor's.
    LayerSurfaceMover(QWidget &window, qreal qtScale);
    ~LayerSurfaceMover() override;

    bool press(QWidget &window, QPoint grab) override;
    void moveBy(QWidget &window, QPoint grab, QPoint offset) override;
    void release(QWidget &window) override;

    void roundTripReturned(wl_callback *callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint marginCorner() const; // the panel's top left corner in the layout, by its margins
    QPoint middle(QScreen *screen) const;
    QSize panelSize() const; // in the compositor's pixels
    QPoint dragged() const;
    void follow();
    void touchCancelled();
    void endDrag();
    void commitMargins(QPoint corner);
    DragTracker::Trip roundTrip();
    void forgetPlacements(QPoint corner);
    void placeOn(QScreen *screen, QPoint corner);
    void bindInput();
    void screenRemoved(QScreen *screen);
    void visibilityChanged(bool visible);
    void comeBack();
    void outputAdded();

    QWidget &window;
    const qreal scale;
    LayerShellQt::Window *layer = nullptr;
    QScreen *output = nullptr;
    DragTracker drag;
    QTimer pause;           // a drag by positions alone asks again once they pause
    bool replacing = false; // hidden and shown again on another output
    QSize renewing;         // the panel's size while it is shown a row taller

    SeatInput input {drag};
};

#endif // LAYERSURFACE_H
