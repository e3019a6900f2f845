#ifndef PANELMOVER_H
#define PANELMOVER_H

#include <QPoint>

class QWidget;

// Moves the panel while the user drags it. The panel's own mouse handlers
// start, follow and end a drag and hand the moving to this; each desktop
// has its own.
class PanelMover
{
public:
    virtual ~PanelMover() = default;

    // A left press at `grab`, in the panel's coordinates. Returns whether
    // the panel's handlers are to follow the drag; false when the desktop
    // took it over.
    virtual bool press(QWidget &window, QPoint grab) = 0;

    // The pointer has moved by `offset` from where the point grabbed at
    // `grab` is now.
    virtual void moveBy(QWidget &window, QPoint grab, QPoint offset) = 0;

    virtual void release(QWidget &window) = 0;
};

// Where a window may place itself (X11 window managers, Windows): the
// panel follows the pointer itself.
class WindowMover : public PanelMover
{
public:
    bool press(QWidget &window, QPoint grab) override;
    void moveBy(QWidget &window, QPoint grab, QPoint offset) override;
    void release(QWidget &window) override;
};

// Where the compositor moves windows itself (Wayland compositors without
// the layer shell): it follows the pointer exactly, at any speed.
class SystemMover : public WindowMover
{
public:
    bool press(QWidget &window, QPoint grab) override;
};

#endif // PANELMOVER_H
