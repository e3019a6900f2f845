#ifndef PANELMOVER_H
#define PANELMOVER_H

#include <QPoint>

class QWidget;

// Moves the panel while the user drags it, where the desktop does not let
// a window simply move itself. The panel's own mouse handlers start, follow
// and end a drag and hand the moving to this.
class PanelMover
{
public:
    virtual ~PanelMover() = default;

    // A left press at `grab`, in the panel's coordinates. Returns whether
    // the panel's handlers are to follow the drag; false when the desktop
    // took it over.
    virtual bool press(QWidget &window, QPoint grab) = 0;

    // The pointer has moved by `offset` from where the grabbed point is now.
    virtual void moveBy(QWidget &window, QPoint offset) = 0;

    virtual void release(QWidget &window) = 0;
};

// Where the compositor moves windows itself (Wayland compositors without
// the layer shell): it follows the pointer exactly, at any speed.
class SystemMover : public PanelMover
{
public:
    bool press(QWidget &window, QPoint grab) override;
    void moveBy(QWidget &window, QPoint offset) override;
    void release(QWidget &window) override;
};

#endif // PANELMOVER_H
