#include "gnomescale.h"

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

bool xftDpiSet()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool set = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_get_property_cookie_t cookie = xcb_get_property(
                connection, false, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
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

// In GetCurrentState's last argument, a{sv}: legacy-ui-scaling-factor.
int legacyScale(DBusMessageIter *properties)
{
    DBusMessageIter entry;
    for (dbus_message_iter_recurse(properties, &entry);
         dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        DBusMessageIter pair;
        dbus_message_iter_recurse(&entry, &pair);
        const char *key = nullptr;
        dbus_message_iter_get_basic(&pair, &key);
        if (std::strcmp(key, "legacy-ui-scaling-factor") != 0)
            continue;
        DBusMessageIter value;
        dbus_message_iter_next(&pair);
        dbus_message_iter_recurse(&pair, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32)
            return 0;
        dbus_int32_t scale = 0;
        dbus_message_iter_get_basic(&value, &scale);
        return scale;
    }
    return 0;
}

} // namespace

int gnomeX11Scale()
{
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (!bus)
        return 0;
    dbus_connection_set_exit_on_disconnect(bus, false);
    DBusMessage *call = dbus_message_new_method_call(
            "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
            "org.gnome.Mutter.DisplayConfig", "GetCurrentState");
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, 2000, nullptr);
    dbus_message_unref(call);
    int scale = 0;
    if (reply) {
        // (serial, monitors, logical monitors, properties)
        DBusMessageIter arguments;
        if (dbus_message_iter_init(reply, &arguments)) {
            for (int skip = 0; skip < 3; ++skip)
                dbus_message_iter_next(&arguments);
            if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY)
                scale = legacyScale(&arguments);
        }
        dbus_message_unref(reply);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return scale;
}
