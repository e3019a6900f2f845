/*
 * Finds out, before Qt starts, whether X11 programs have been given a font resolution, and if not,
 * which whole-number scale GNOME wants for them. The first answer comes from the X server's
 * resource string, the second from one blocking D-Bus call to Mutter, whose reply is walked with
 * iterators. Desktop::setUp() asks the second question only when the first gives false, and acts
 * only on a scale above 1. Both use short-lived connections of their own, and failure comes back
 * as false or 0 rather than as an error.
 */
#include "gnomescale.h"

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

bool xftDpiSet()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool set = false;
    // xcb_connect() gives an object even when it fails, so the error check decides whether to ask,
    // and the disconnect below runs either way.
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The length is counted in 32-bit units, so up to 256 KiB of resources are read.
        const xcb_get_property_cookie_t cookie = xcb_get_property(
                connection, false, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            // The property's bytes carry no terminating null, so the length has to be passed
            // along.
            const std::string resources(static_cast<const char *>(xcb_get_property_value(reply)),
                                        xcb_get_property_value_length(reply));
            set = resources.find("Xft.dpi:") != std::string::npos;
            free(reply);
        }
    }
    xcb_disconnect(connection);
    return set;
}

namespace {

// In GetCurrentState's last argument, a{sv}: a whole number by its key
// (legacy-ui-scaling-factor, layout-mode), or 0.
int property(DBusMessageIter *properties, const char *wanted)
{
    DBusMessageIter entry;
    // Recursing leaves the caller's iterator where it was, so the same one can be searched again
    // for another key.
    for (dbus_message_iter_recurse(properties, &entry);
         dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        DBusMessageIter pair;
        dbus_message_iter_recurse(&entry, &pair);
        const char *key = nullptr;
        dbus_message_iter_get_basic(&pair, &key);
        if (std::strcmp(key, wanted) != 0)
            continue;
        DBusMessageIter value;
        dbus_message_iter_next(&pair);
        // Each value is wrapped in a variant, which has to be entered before its real type shows.
        dbus_message_iter_recurse(&pair, &value);
        const int type = dbus_message_iter_get_arg_type(&value);
        if (type != DBUS_TYPE_INT32 && type != DBUS_TYPE_UINT32)
            return 0;
        dbus_uint32_t number = 0;
        dbus_message_iter_get_basic(&value, &number);
        return static_cast<int>(number);
    }
    return 0;
}

// GNOME 48 no longer gives the legacy factor. In its physical layout, where
// X11 programs scale themselves, that is the primary logical monitor's
// scale, from GetCurrentState's third argument, a(iiduba(ssss)a{sv}).
int primaryMonitorScale(DBusMessageIter *logicalMonitors)
{
    DBusMessageIter monitor;
    for (dbus_message_iter_recurse(logicalMonitors, &monitor);
         dbus_message_iter_get_arg_type(&monitor) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&monitor)) {
        DBusMessageIter field;
        dbus_message_iter_recurse(&monitor, &field);
        dbus_message_iter_next(&field); // x
        dbus_message_iter_next(&field); // y
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_DOUBLE)
            return 0;
        double scale = 0;
        dbus_message_iter_get_basic(&field, &scale);
        dbus_message_iter_next(&field); // transform
        dbus_message_iter_next(&field);
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_BOOLEAN)
            return 0;
        // D-Bus writes a 32-bit boolean here; a C++ bool would be too small to receive it.
        dbus_bool_t primary = false;
        dbus_message_iter_get_basic(&field, &primary);
        // The fraction is dropped: 2.75 gives 2, and 1.5 gives 1, which setUp() leaves alone. The
        // range is checked before the cast, so an odd value gives 0.
        if (primary)
            return scale >= 1 && scale < 16 ? static_cast<int>(scale) : 0;
    }
    return 0;
}

} // namespace

int gnomeX11Scale()
{
    // A private connection may be closed here without cutting off other users of the process's
    // shared one; it must be closed before its last reference goes.
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (!bus)
        return 0;
    // libdbus by default ends the process when a bus connection is lost.
    dbus_connection_set_exit_on_disconnect(bus, false);
    DBusMessage *call = dbus_message_new_method_call(
            "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
            "org.gnome.Mutter.DisplayConfig", "GetCurrentState");
    // Waits two seconds at most; an error or a timeout gives null, and the scale stays 0.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, 2000, nullptr);
    dbus_message_unref(call);
    int scale = 0;
    if (reply) {
        // (serial, monitors, logical monitors, properties)
        DBusMessageIter arguments;
        if (dbus_message_iter_init(reply, &arguments)) {
            for (int skip = 0; skip < 2; ++skip)
                dbus_message_iter_next(&arguments);
            // A copy keeps the place of the third argument while the original steps on to the
            // fourth.
            DBusMessageIter logicalMonitors = arguments;
            dbus_message_iter_next(&arguments);
            constexpr int physicalLayout = 2;
            if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY) {
                scale = property(&arguments, "legacy-ui-scaling-factor");
                if (!scale && property(&arguments, "layout-mode") == physicalLayout)
                    scale = primaryMonitorScale(&logicalMonitors);
            }
        }
        dbus_message_unref(reply);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return scale;
}
