/*
 * Looks for a display name over D-Bus first, then asks the kernel, then settles for a fixed word.
 * A failed lookup and an unset name both arrive as an empty string, which sends computerName() to
 * the next source.
 */
#include "platform/net/ComputerName.hpp"

#include <gio/gio.h>

#include <unistd.h>

#include <climits>
#include <memory>

namespace quorvel {

namespace {

template <class T>
struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};

std::string prettyHostName() {
    GError* error = nullptr;
    std::unique_ptr<GDBusConnection, GObjectDeleter<GDBusConnection>> bus(
        g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error));
    if (!bus) {
        g_clear_error(&error);
        return {};
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.hostname1", "/org/freedesktop/hostname1", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.hostname1", "PrettyHostname"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return {};
    }
    std::string name;
    GVariant* value = nullptr;
    // The property comes wrapped in a variant; unpacking it yields a new reference, released
    // separately from `reply`.
    g_variant_get(reply, "(v)", &value);
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        name = g_variant_get_string(value, nullptr);
    // `name` holds its own copy by now; the string it was read from belongs to this variant.
    if (value != nullptr) g_variant_unref(value);
    g_variant_unref(reply);
    return name;
}

}  // namespace

std::string computerName() {
    if (std::string pretty = prettyHostName(); !pretty.empty()) return pretty;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
    return "Mac";
}

}  // namespace quorvel
