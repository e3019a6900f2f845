#ifndef XWAYLANDMOVER_H
#define XWAYLANDMOVER_H

#include "desktop/panelmover.h"
#include "xwaylanddrag.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

struct xcb_connection_t;

// GNOME through Xwayland: Mutter gives an X11 window the pointer relative to
// where it last drew it, so moves that come faster than frames would be
// counted twice. The drag follows the pointer's own motion instead, which
// Xwayland passes on as XInput 2 raw events from the compositor's relative
// pointer: it does not depend on where the window was drawn. This reads
// those events; the drag's rules are XwaylandDrag's.
class XwaylandMover : public PanelMover, public QAbstractNativeEventFilter
{
public:
    XwaylandMover();
    ~XwaylandMover() override;

    bool press(QWidget &window, QPoint grab) override;
    void moveBy(QWidget &window, QPoint grab, QPoint offset) override;
    void release(QWidget &window) override;

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
#else
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
#endif

private:
    bool givesMotion(uint16_t device);

    xcb_connection_t *connection = nullptr;
    uint8_t inputOpcode = 0;
    QHash<uint16_t, bool> relativeDevices;
    XwaylandDrag drag;
};

#endif // XWAYLANDMOVER_H
