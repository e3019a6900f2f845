#ifndef LAYERSURFACE_H
#define LAYERSURFACE_H

#include "panelmover.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QTimer>

namespace LayerShellQt {
class Window;
}
class QScreen;
struct wl_callback;
struct wl_display;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct wl_touch;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;

// The panel as a layer surface in the top layer (sway, KDE Plasma): above
// ordinary windows, below full-screen ones, on no workspace of its own,
// taking the keyboard when clicked. Qt gives such a window no position, so
// it is placed by its margins from its output's top left corner.
//
// A drag follows the pointer's own motion (the relative-pointer protocol),
// which does not depend on where the compositor last put the surface: the
// pointer's position in the surface does, and compositors differ in when
// they take a new position, so moves that overtake one another would be
// counted twice. A pointer with no motion of its own (a tablet, a remote
// desktop's) and a finger give only positions in the surface: each is taken
// against the placement the compositor had confirmed when it sent it, and
// the panel moves where they pause (see follow()). Released over another
// output, the panel moves there, whole.
class LayerSurfaceMover : public QObject, public PanelMover
{
public:
    explicit LayerSurfaceMover(QWidget &window);
    ~LayerSurfaceMover() override;

    bool press(QWidget &window, QPoint at) override;
    void moveBy(QWidget &window, QPoint offset) override;
    void release(QWidget &window) override;

    // What the compositor tells of the pointer, on Qt's own event queue so
    // that it comes in the order it was sent.
    void seatCapabilities(uint32_t capabilities);
    void pointerAt(wl_surface *entered, double x, double y);
    void pointerLeft(wl_surface *left);
    void pointerButton(uint32_t button, uint32_t state);
    void relativeMotion(double dx, double dy);
    void touchDown(wl_surface *touched, int32_t id, double x, double y);
    void touchMotion(int32_t id, double x, double y);
    void touchUp(int32_t id);
    void touchCancel();
    void placed(wl_callback *callback);
    void follow();

private:
    QPoint placement() const; // the panel's top left corner in the layout
    QPoint middle(QScreen *screen) const;
    QPointF moved() const;
    QPoint dragged() const;
    void startMotion(wl_surface *pressed);
    void followNow();
    void commitMargins(QPoint corner);
    void forgetPlacements();
    void placeOn(QScreen *screen, QPoint corner);
    void bindInput();
    void screenRemoved(QScreen *screen);
    void visibilityChanged(bool visible);
    void comeBack();

    QWidget &window;
    LayerShellQt::Window *layer = nullptr;
    QScreen *output = nullptr;
    QPoint pressCorner;
    QPointF way; // the pointer's motion since the press
    int relativeMoves = 0;
    // Where the compositor has the surface for the input arriving now, and
    // the placements committed since, each confirmed by its callback.
    QPoint applied;
    struct Placement
    {
        wl_callback *callback;
        QPoint corner;
    };
    QList<Placement> pending;
    // A drag by positions alone moves the panel once they pause, and this
    // often while they go on.
    static constexpr int pauseLength = 20;  // ms
    static constexpr int followEvery = 100; // ms
    QTimer pause;
    QElapsedTimer sinceCommit;
    QPointF at; // the pointer or the finger in the layout, as last sent
    QPointF pressAt;
    int32_t finger = -1; // the touch point that pressed the panel
    bool dragging = false;
    bool framed = false;    // the seat ends each pointer event with a frame
    bool replacing = false; // hidden and shown again on another output

    wl_display *display = nullptr; // the connection the objects below belong to
    wl_seat *seat = nullptr;
    wl_pointer *pointer = nullptr;
    wl_touch *touch = nullptr;
    wl_surface *hovered = nullptr; // the panel's, as the pointer entered it
    wl_surface *surface = nullptr; // the one pressed, while dragging
    zwp_relative_pointer_manager_v1 *relativeManager = nullptr;
    zwp_relative_pointer_v1 *relative = nullptr;
};

#endif // LAYERSURFACE_H
