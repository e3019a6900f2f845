#ifndef LAYERSURFACE_H
#define LAYERSURFACE_H

#include "dragtracker.h"
#include "panelmover.h"
#include "seatinput.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QTimer>

namespace LayerShellQt {
class Window;
}
class QScreen;
struct wl_callback;
struct wl_display;

// The panel as a layer surface in the top layer (sway, KDE Plasma): above
// ordinary windows, below full-screen ones, on no workspace of its own,
// taking the keyboard when clicked. Qt gives such a window no position, so
// it is placed by its margins from its output's top left corner.
//
// A drag is followed by what the compositor tells of the pointer, the
// finger, or (a pen, through Qt) Qt's own positions, by the rules of
// DragTracker: positions in the surface against the placement the compositor
// has confirmed, the pointer's own motion (the relative-pointer protocol) in
// between; the seat's wire is SeatInput's, the placement's rules are
// Placement's. Released over another output, the panel moves there, whole.
class LayerSurfaceMover : public QObject, public PanelMover, private SeatInput::Listener
{
public:
    // qtScale: Qt's own scale factor, from its pixels to the compositor's.
    LayerSurfaceMover(QWidget &window, qreal qtScale);
    ~LayerSurfaceMover() override;

    bool press(QWidget &window, QPoint at) override;
    void moveBy(QWidget &window, QPoint offset) override;
    void release(QWidget &window) override;

    void placed(wl_callback *callback);
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the seat tells, in the order the compositor sent it.
    void pointerAt(double x, double y) override;
    void pointerMotion(double dx, double dy) override;
    void pointerButton(bool pressed) override;
    void pointerFrame() override;
    void touchDown(int32_t id, double x, double y) override;
    void touchMotion(int32_t id, double x, double y) override;
    void touchUp(int32_t id) override;
    void touchFrame() override;
    void touchCancel() override;

    QPoint placement() const; // the panel's top left corner in the layout
    QPoint middle(QScreen *screen) const;
    QSize panelSize() const; // in the compositor's pixels
    QPoint dragged() const;
    void endDrag();
    void commitMargins(QPoint corner);
    wl_callback *roundTrip();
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
    QPoint grab; // where Qt's press was in the panel
    // The placements committed and not yet confirmed, in order, each by two
    // round trips: KWin takes new margins only at the end of its turn, and
    // input it handles in that turn still comes against the old ones after
    // the first.
    struct Placement
    {
        wl_callback *callback;
        int tripsLeft;
    };
    QList<Placement> pending;
    QTimer pause;           // a drag by positions alone asks again once they pause
    bool replacing = false; // hidden and shown again on another output
    QSize renewing;         // the panel's size while it is shown a row taller

    SeatInput input {*this};
    wl_display *display = nullptr; // the connection the placements belong to
};

#endif // LAYERSURFACE_H
