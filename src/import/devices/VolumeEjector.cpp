/*
 * Turns a mount path into UDisks2 objects and releases the volume in two steps, first the file
 * system and then its drive. findTarget() reads both from a single reply, so eject() needs no
 * further query to choose between Eject and PowerOff. A missing bus or an unmatched path leads to
 * a direct unmount, whereas a refused Unmount ends the attempt. Once the unmount has succeeded, a
 * drive that fails to eject only lowers the outcome to unmounted.
 */
#include "import/devices/VolumeEjector.hpp"

#include <gio/gio.h>

#include <memory>

#include <sys/mount.h>

namespace quorvel {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";

struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct Target {
    std::string filesystem;  // object path of the block device holding the mount
    std::string drive;       // its drive, empty when none
    bool ejectable = false;
};

// Null stands for every kind of failure, including a time-out or a reply that is not of replyType;
// the error's details are dropped. Floating parameters are consumed by the GDBus call, so callers
// do not release what they pass.
Variant call(GDBusConnection* bus, const std::string& object, const char* interface, const char* method,
             GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kService, object.c_str(), interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(timeout.count()), nullptr, &error);
    if (error) g_error_free(error);
    return Variant(reply);
}

// Builds the argument tuple holding an empty a{sv} dictionary. The result is floating and is meant
// to go straight into call().
GVariant* noOptions() { return g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)); }

// MountPoints is an array of byte strings, because Unix paths need not be UTF-8. The match is
// exact, so the caller must pass the path without a trailing slash.
bool mountPointsHold(GVariant* mountPoints, const std::string& path) {
    GVariantIter iter;
    g_variant_iter_init(&iter, mountPoints);
    while (GVariant* entry = g_variant_iter_next_value(&iter)) {
        Variant owned(entry);
        if (path == g_variant_get_bytestring(entry)) return true;
    }
    return false;
}

// The UDisks2 objects behind `path`, from one GetManagedObjects answer.
std::optional<Target> findTarget(GDBusConnection* bus, const std::string& path) {
    Variant reply = call(bus, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                         nullptr, "(a{oa{sa{sv}}})", UDisksVolumeEjector::kQueryTimeout);
    if (!reply) return std::nullopt;
    Variant objects(g_variant_get_child_value(reply.get(), 0));
    std::optional<Target> target;
    GVariantIter iter;
    g_variant_iter_init(&iter, objects.get());
    const char* object = nullptr;
    GVariant* interfaces = nullptr;
    // The "&o" path is borrowed from the reply, while "@a{sa{sv}}" hands over a new reference that
    // has to be released on each round. Setting target ends the loop, so the first object holding
    // the path wins.
    while (!target && g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &object, &interfaces)) {
        Variant ownedInterfaces(interfaces);
        Variant fs(g_variant_lookup_value(interfaces, kFilesystem, G_VARIANT_TYPE("a{sv}")));
        if (!fs) continue;
        Variant points(g_variant_lookup_value(fs.get(), "MountPoints", G_VARIANT_TYPE("aay")));
        if (!points || !mountPointsHold(points.get(), path)) continue;
        target = Target{object, {}, false};
        Variant block(g_variant_lookup_value(interfaces, kBlock, G_VARIANT_TYPE("a{sv}")));
        // target is already set here, so continue leaves the loop with a file system but no drive.
        if (!block) continue;
        Variant drive(g_variant_lookup_value(block.get(), "Drive", G_VARIANT_TYPE_OBJECT_PATH));
        // D-Bus object paths cannot be empty; UDisks2 writes "/" for a block device without a
        // drive.
        if (drive && std::string(g_variant_get_string(drive.get(), nullptr)) != "/")
            target->drive = g_variant_get_string(drive.get(), nullptr);
    }
    if (!target || target->drive.empty()) return target;
    // A second pass for the drive's own properties.
    g_variant_iter_init(&iter, objects.get());
    // The drive is a separate object that may come before or after its block device in the reply,
    // so the search restarts from the beginning. If it is not found, ejectable stays false and
    // PowerOff is used.
    while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &object, &interfaces)) {
        Variant ownedInterfaces(interfaces);
        if (target->drive != object) continue;
        Variant drive(g_variant_lookup_value(interfaces, kDrive, G_VARIANT_TYPE("a{sv}")));
        if (!drive) continue;
        gboolean ejectable = FALSE;
        if (g_variant_lookup(drive.get(), "Ejectable", "b", &ejectable)) target->ejectable = ejectable;
        break;
    }
    return target;
}

// The last component is not followed: a mount point that was unmounted and replaced by a
// link meanwhile must not unmount whatever the link points at.
EjectOutcome unmountDirectly(const std::string& path) {
    return ::umount2(path.c_str(), UMOUNT_NOFOLLOW) == 0 ? EjectOutcome::unmounted : EjectOutcome::failed;
}

}  // namespace

UDisksVolumeEjector::UDisksVolumeEjector() = default;

UDisksVolumeEjector::UDisksVolumeEjector(std::optional<std::string> busAddress)
    : useSystemBus_(false), busAddress_(std::move(busAddress)) {}

EjectOutcome UDisksVolumeEjector::eject(const std::filesystem::path& mountPoint) {
    // "/media/card/" becomes "/media/card", the form UDisks2 reports, while "/" itself is kept.
    std::string path = mountPoint.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    Connection bus;
    GError* error = nullptr;
    if (useSystemBus_) {
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error));
    } else if (busAddress_) {
        // MESSAGE_BUS_CONNECTION makes GDBus register with the bus daemon, which is needed before
        // calls can be addressed to a service name.
        bus.reset(g_dbus_connection_new_for_address_sync(
            busAddress_->c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
    }
    if (error) g_error_free(error);
    // Covers both a failed connection and the mode without a bus, where neither branch above ran.
    if (!bus) return unmountDirectly(path);

    const std::optional<Target> target = findTarget(bus.get(), path);
    if (!target) return unmountDirectly(path);
    // There is no fallback to umount2 here: UDisks2 knows the volume, so a busy or forbidden
    // unmount is reported as failed and the drive is left alone.
    if (!call(bus.get(), target->filesystem, kFilesystem, "Unmount", noOptions(), "()", kUnmountTimeout))
        return EjectOutcome::failed;
    // From here on the volume is unmounted, so no later result may be failed.
    if (target->drive.empty()) return EjectOutcome::unmounted;
    const char* method = target->ejectable ? "Eject" : "PowerOff";
    return call(bus.get(), target->drive, kDrive, method, noOptions(), "()", kUnmountTimeout) ? EjectOutcome::ejected
                                                                                              : EjectOutcome::unmounted;
}

}  // namespace quorvel
