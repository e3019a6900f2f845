/*
 * Connects XwaylandDrag, which holds the rules of the drag, to Qt's window and the X server. The
 * constructor selects raw pointer events on Qt's own connection, and the native event filter feeds
 * presses and relative motion into the drag as they arrive. The panel's handlers come in through
 * press, moveBy and release, and the window moves only when the drag returns a corner. Without
 * XInput the filter is not installed, and a drag goes by Qt's positions alone.
 */
#include "xwaylandmover.h"

#ifdef HAVE_GNOME_SCALE
#include "gnomescale.h"
#endif

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QtGui/qguiapplication_platform.h>
#else
#include <qpa/qplatformnativeinterface.h>
#endif

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// Qt's own connection, so that the events selected on it pass through Qt's event loop and reach
// nativeEventFilter.
xcb_connection_t *qtConnection()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    return static_cast<xcb_connection_t *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
#endif
}

// A signed whole part plus a fraction in units of 1/2^32, which always adds: -2 and 2^31 make
// -1.5.
double toDouble(const xcb_input_fp3232_t &value)
{
    return value.integral + value.frac / 4294967296.0;
}

} // namespace

// Whether a device's motion is relative. Xwayland passes on a pointer that
// gives only positions (a tablet, a remote desktop's pointer) as raw events
// of its absolute device, whose values are positions, not motion.
bool XwaylandMover::givesMotion(uint16_t device)
{
    // Asked once per device, since the query waits for the X server's reply. A failed query is
    // remembered too, as not relative.
    const auto known = relativeDevices.constFind(device);
    if (known != relativeDevices.constEnd())
        return *known;
    bool relative = false;
    xcb_input_xi_query_device_reply_t *reply = xcb_input_xi_query_device_reply(
            connection, xcb_input_xi_query_device(connection, device), nullptr);
    if (reply) {
        auto infos = xcb_input_xi_query_device_infos_iterator(reply);
        if (infos.rem) {
            for (auto classes = xcb_input_xi_device_info_classes_iterator(infos.data); classes.rem;
                 xcb_input_device_class_next(&classes)) {
                if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                    continue;
                const auto *valuator =
                        reinterpret_cast<const xcb_input_valuator_class_t *>(classes.data);
                // Axis 0 decides for the whole device.
                if (valuator->number == 0)
                    relative = valuator->mode == XCB_INPUT_VALUATOR_MODE_RELATIVE;
            }
        }
        std::free(reply);
    }
    relativeDevices.insert(device, relative);
    return relative;
}

XwaylandMover::XwaylandMover()
    : connection(qtConnection())
{

    if (!connection)
        return;
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return;
    inputOpcode = input->major_opcode;
    // The request expects the mask's bits right behind its head, whose length of 1 counts units of
    // four bytes.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
#ifdef HAVE_GNOME_SCALE
    // Set before the filter is installed, so that the first motion seen is already scaled. This
    // can wait for Mutter's answer.
    drag.setRawPixels(gnomeXwaylandScale(screen->width_in_pixels));
#endif
    // XInput delivers raw events only to selections on a root window.
    xcb_input_xi_select_events(connection, screen->root, 1, &mask.head);
    xcb_flush(connection);
    qApp->installNativeEventFilter(this);
}

XwaylandMover::~XwaylandMover()
{
    // The application object may already be gone when the mover is destroyed.
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

// Watches the pointer's raw motion, in the order the X server sent it, and
// lets every event through.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
bool XwaylandMover::nativeEventFilter(const QByteArray &eventType, void *message,
                                      qintptr * /*result*/)
#else
bool XwaylandMover::nativeEventFilter(const QByteArray &eventType, void *message, long * /*result*/)
#endif
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    // The mask drops the bit that marks events sent by another client. All extensions share the
    // generic event type, so the opcode tells XInput's apart.
    if ((generic->response_type & 0x7f) != XCB_GE_GENERIC || generic->extension != inputOpcode)
        return false;
    const auto *raw = static_cast<const xcb_input_raw_button_press_event_t *>(message);
    // For a button event, detail is the button's number; 1 is the left one.
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && raw->detail == 1) {
        drag.rawPress();
    } else if (generic->event_type == XCB_INPUT_RAW_MOTION && givesMotion(raw->sourceid)) {
        // A raw motion event has the same layout as a raw button press, so the button press
        // accessors serve for both.
        const uint32_t *present = xcb_input_raw_button_press_valuator_mask(raw);
        const xcb_input_fp3232_t *values = xcb_input_raw_button_press_axisvalues(raw);
        // The values of the axes present, in order: x is axis 0, y axis 1.
        QPointF delta;
        // Only axes set in the mask have a value, packed without gaps: when y alone moved, its
        // value is values[0]. Hence an index apart from the axis.
        int next = 0;
        for (int axis = 0; axis < raw->valuators_len * 32 && axis < 2; ++axis) {
            if (!(present[axis / 32] & (1U << (axis % 32))))
                continue;
            (axis == 0 ? delta.rx() : delta.ry()) = toDouble(values[next++]);
        }
        drag.rawMotion(delta);
    }
    return false;
}

// Takes the screens and the pixel ratio afresh at each press, as either may have changed since the
// last. Returning true leaves the panel's handlers to follow the drag.
bool XwaylandMover::press(QWidget &window, QPoint grab)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    drag.pressed(window.pos(), grab, window.devicePixelRatioF(), screens);
    return true;
}

// The offset counts only while no raw motion has come; the drag then keeps it for the release, and
// the window stays put.
void XwaylandMover::moveBy(QWidget &window, QPoint /*grab*/, QPoint offset)
{
    if (const auto corner = drag.moved(window.pos(), offset))
        window.move(*corner);
}

void XwaylandMover::release(QWidget &window)
{
    if (const auto corner = drag.released())
        window.move(*corner);
}
