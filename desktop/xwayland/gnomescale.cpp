/*
 * Finds the scale for X11 programs under GNOME from two sources: the X server's resources and
 * screen size, read over short-lived xcb connections, and Mutter's GetCurrentState, asked over
 * D-Bus. fromCurrentState makes the call and hands iterators over the reply to a lambda, which
 * picks its rule by the layout mode. The helpers walk the nested D-Bus containers by position and
 * give 0 when a type is not the expected one, which the callers treat as unknown. Nothing is kept
 * between calls, so each one asks again and may block for the reply.
 */
#include "gnomescale.h"

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

bool xftDpiSet()
{
    // xcb_connect gives an object even when it fails, so the error is asked for separately and the
    // disconnect below runs in either case.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool set = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The length counts units of four bytes, so this reads up to 256 KiB of the property.
        const xcb_get_property_cookie_t cookie = xcb_get_property(
                connection, false, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            // The property's value has no terminating zero, so the string is built with its
            // length.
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

// In an a{sv} of GetCurrentState's: a whole number or a truth by its key
// (legacy-ui-scaling-factor, layout-mode, is-current), or 0.
int property(DBusMessageIter *properties, const char *wanted)
{
    // A linear search of the dictionary. A missing key, a value of another type and a true zero or
    // false all give 0, so callers cannot tell them apart.
    DBusMessageIter entry;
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
        // The value of an a{sv} entry is a variant, which has to be entered before the type inside
        // it can be seen.
        dbus_message_iter_recurse(&pair, &value);
        const int type = dbus_message_iter_get_arg_type(&value);
        if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t yes = false;
            dbus_message_iter_get_basic(&value, &yes);
            return yes ? 1 : 0;
        }
        if (type != DBUS_TYPE_INT32 && type != DBUS_TYPE_UINT32)
            return 0;
        // Signed and unsigned are both four bytes on the bus, so one variable takes either.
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
        // The type is checked before each read, since dbus_message_iter_get_basic writes whatever
        // the iterator is at into the memory it is given.
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_DOUBLE)
            return 0;
        double scale = 0;
        dbus_message_iter_get_basic(&field, &scale);
        dbus_message_iter_next(&field); // transform
        dbus_message_iter_next(&field);
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_BOOLEAN)
            return 0;
        dbus_bool_t primary = false;
        dbus_message_iter_get_basic(&field, &primary);
        // The fraction is cut off, not rounded: 1.75 gives 1. Outside 1 to 16 the scale counts as
        // unknown.
        if (primary)
            return scale >= 1 && scale < 16 ? static_cast<int>(scale) : 0;
    }
    return 0;
}

// GetCurrentState's monitors, a((ssss)a(siiddada{sv})a{sv}): the width of
// the current mode of the one with that connector, or 0.
int currentModeWidth(DBusMessageIter monitors, const char *connector)
{
    // The iterator over the monitors comes by value, so every search starts at the first monitor,
    // however often layoutWidth calls this.
    DBusMessageIter monitor;
    for (dbus_message_iter_recurse(&monitors, &monitor);
         dbus_message_iter_get_arg_type(&monitor) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&monitor)) {
        DBusMessageIter field;
        DBusMessageIter identity;
        dbus_message_iter_recurse(&monitor, &field);
        dbus_message_iter_recurse(&field, &identity);
        const char *name = nullptr;
        if (dbus_message_iter_get_arg_type(&identity) != DBUS_TYPE_STRING)
            return 0;
        dbus_message_iter_get_basic(&identity, &name);
        if (std::strcmp(name, connector) != 0)
            continue;
        // From the monitor's identity on to its list of modes.
        dbus_message_iter_next(&field);
        DBusMessageIter mode;
        for (dbus_message_iter_recurse(&field, &mode);
             dbus_message_iter_get_arg_type(&mode) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&mode)) {
            DBusMessageIter value;
            dbus_message_iter_recurse(&mode, &value);
            dbus_message_iter_next(&value); // id
            if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32)
                return 0;
            dbus_int32_t width = 0;
            dbus_message_iter_get_basic(&value, &width);
            // Five steps from the width: past height, refresh rate, preferred scale and supported
            // scales, onto the mode's properties.
            for (int skip = 0; skip < 5; ++skip)
                dbus_message_iter_next(&value); // height, refresh, scales
            if (property(&value, "is-current"))
                return width;
        }
    }
    return 0;
}

// The layout's width in its own pixels: the right edge of its rightmost
// logical monitor, from GetCurrentState's monitors and logical monitors.
double layoutWidth(DBusMessageIter monitors, DBusMessageIter *logicalMonitors)
{
    // The maximum starts at 0, which is also the result without logical monitors or with one of an
    // unexpected form; xwaylandScale then falls back to 1.
    double right = 0;
    DBusMessageIter monitor;
    for (dbus_message_iter_recurse(logicalMonitors, &monitor);
         dbus_message_iter_get_arg_type(&monitor) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&monitor)) {
        DBusMessageIter field;
        dbus_message_iter_recurse(&monitor, &field);
        dbus_int32_t x = 0;
        double scale = 0;
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_INT32)
            return 0;
        dbus_message_iter_get_basic(&field, &x);
        dbus_message_iter_next(&field); // y
        dbus_message_iter_next(&field);
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_DOUBLE)
            return 0;
        dbus_message_iter_get_basic(&field, &scale);
        // Three steps from the scale: past transform and primary, onto the list of the monitors
        // showing this area.
        for (int skip = 0; skip < 3; ++skip)
            dbus_message_iter_next(&field); // transform, primary
        DBusMessageIter first;
        DBusMessageIter identity;
        // The first monitor stands for all that share the logical monitor. With an empty list the
        // type is not a struct, and the layout's width is given up.
        dbus_message_iter_recurse(&field, &first);
        if (dbus_message_iter_get_arg_type(&first) != DBUS_TYPE_STRUCT || scale <= 0)
            return 0;
        dbus_message_iter_recurse(&first, &identity);
        const char *connector = nullptr;
        dbus_message_iter_get_basic(&identity, &connector);
        // A monitor at x = 1920 with a mode 3840 wide at scale 2 ends at 1920 + 3840 / 2 = 3840.
        right = std::max(right, x + currentModeWidth(monitors, connector) / scale);
    }
    return right;
}

// In the logical layout, the X screen's pixels per pixel of the layout (1
// where Mutter does not scale Xwayland).
int xwaylandScale(DBusMessageIter monitors, DBusMessageIter *logicalMonitors, int xWidth)
{
    const double width = layoutWidth(monitors, logicalMonitors);
    // The first test also keeps a width of 0 out of the division. A ratio under 1.5 counts as not
    // scaled; an X screen of 7680 over a layout of 3840 gives 2.
    if (width < 1 || xWidth / width < 1.5)
        return 1;
    return static_cast<int>(std::lround(xWidth / width));
}

// The X screen's width in pixels, or 0 without a connection, which xwaylandScale turns into a
// scale of 1.
int screenWidth()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    int width = 0;
    if (!xcb_connection_has_error(connection))
        width = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->width_in_pixels;
    xcb_disconnect(connection);
    return width;
}

// The values of layout-mode that the lambdas below compare with. property gives 0 for a missing
// key, which matches neither.
constexpr int logicalLayout = 1;
constexpr int physicalLayout = 2;

// What `read` makes of Mutter's GetCurrentState, given its monitors,
// logical monitors and properties; `fallback` when Mutter does not answer.
template<typename Read>
int fromCurrentState(int fallback, Read read)
{
    // A private connection, because libdbus forbids closing the shared one, which other code in
    // the process may be using.
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (!bus)
        return fallback;
    // Connections from dbus_bus_get_private end the whole process when the bus goes away, unless
    // told otherwise.
    dbus_connection_set_exit_on_disconnect(bus, false);
    DBusMessage *call = dbus_message_new_method_call(
            "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
            "org.gnome.Mutter.DisplayConfig", "GetCurrentState");
    // Blocks the caller for two seconds at most. A timeout or an error reply comes back as null,
    // and the fallback stands.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, 2000, nullptr);
    dbus_message_unref(call);
    int result = fallback;
    if (reply) {
        // (serial, monitors, logical monitors, properties)
        DBusMessageIter arguments;
        if (dbus_message_iter_init(reply, &arguments)) {
            dbus_message_iter_next(&arguments);
            // Iterators are plain values: these copies stay at their arguments while the original
            // steps on.
            const DBusMessageIter monitors = arguments;
            dbus_message_iter_next(&arguments);
            DBusMessageIter logicalMonitors = arguments;
            dbus_message_iter_next(&arguments);
            // Stepping past the end leaves an invalid type, so finding an array here also shows
            // that the arguments before it were there.
            if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY)
                result = read(monitors, &logicalMonitors, &arguments);
        }
        dbus_message_unref(reply);
    }
    // A private connection must be closed before its last reference is dropped.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return result;
}

} // namespace

// The fallback is 1, not 0, because the result is used as a factor on the pointer's motion.
int gnomeXwaylandScale(int xWidth)
{
    return fromCurrentState(1,
                            [xWidth](DBusMessageIter monitors, DBusMessageIter *logicalMonitors,
                                     DBusMessageIter *properties) {
                                if (property(properties, "layout-mode") != logicalLayout)
                                    return 1;
                                return xwaylandScale(monitors, logicalMonitors, xWidth);
                            });
}

int gnomeX11Scale()
{
    return fromCurrentState(0,
                            [](DBusMessageIter monitors, DBusMessageIter *logicalMonitors,
                               DBusMessageIter *properties) {
                                // Where Mutter still gives the legacy factor, it wins over
                                // anything derived from the layout.
                                if (const int legacy =
                                            property(properties, "legacy-ui-scaling-factor"))
                                    return legacy;
                                const int layout = property(properties, "layout-mode");
                                if (layout == physicalLayout)
                                    return primaryMonitorScale(logicalMonitors);
                                // GNOME 50: Mutter scales Xwayland, and X11 programs take its scale
                                // as they do the monitor's in the physical layout.
                                if (layout == logicalLayout)
                                    return xwaylandScale(monitors, logicalMonitors, screenWidth());
                                return 0;
                            });
}
