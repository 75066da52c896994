/*
 * Runs UDisksVolumeEjector against a fake disk service on a private D-Bus and checks both the
 * outcome it returns and the exact bus calls it makes. eject hands back its result directly, so
 * the fake has to answer from a second thread with its own main context. The constructor starts
 * the bus, then that thread, and waits until the service reports whether it is reachable; tests
 * check ready() before anything else. The service thread appends to the call list and the test
 * thread reads it, so a mutex guards it.
 */
#include "import/devices/VolumeEjector.hpp"

#include "support/TempFolder.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// The UDisks2 objects the fake serves: two cards in two readers, one ejectable.
constexpr const char* kManagedObjects = R"({
  objectpath '/org/freedesktop/UDisks2/block_devices/sda1': {
    'org.freedesktop.UDisks2.Block': {'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Stick'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/ann/OTHER']>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/sdb1': {
    'org.freedesktop.UDisks2.Block': {'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Reader'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/mnt/backup', b'/media/ann/EOS DIGITAL']>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/vda1': {
    'org.freedesktop.UDisks2.Block': {'Drive': <objectpath '/'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/ann/NO DRIVE']>}},
  objectpath '/org/freedesktop/UDisks2/drives/Reader': {
    'org.freedesktop.UDisks2.Drive': {'Ejectable': <true>}},
  objectpath '/org/freedesktop/UDisks2/drives/Stick': {
    'org.freedesktop.UDisks2.Drive': {'Ejectable': <false>}}
})";

// GDBus checks incoming calls against these declarations before it runs the handler, so a method
// missing here would be refused and would not show up in the recorded calls. Unmount, Eject and
// PowerOff declare no output, which is why methodCall can answer them with an empty reply.
constexpr const char* kIntrospection = R"(<node>
  <interface name='org.freedesktop.DBus.ObjectManager'>
    <method name='GetManagedObjects'><arg type='a{oa{sa{sv}}}' direction='out'/></method>
  </interface>
  <interface name='org.freedesktop.UDisks2.Filesystem'>
    <method name='Unmount'><arg type='a{sv}' direction='in'/></method>
  </interface>
  <interface name='org.freedesktop.UDisks2.Drive'>
    <method name='Eject'><arg type='a{sv}' direction='in'/></method>
    <method name='PowerOff'><arg type='a{sv}' direction='in'/></method>
  </interface>
</node>)";

// A UDisks2 stand-in on a private bus, served from its own thread and main context; it
// records each method call as "object method".
class FakeUDisks {
public:
    // Blocks until serve reports through the promise, so a test cannot look for the service before
    // its objects are exported and its name requested.
    FakeUDisks() {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        // The address exists only once the bus is up, and it must be stored before the thread
        // starts because serve connects with it.
        address_ = g_test_dbus_get_bus_address(bus_);
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<bool> ready;
        auto readyFuture = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        ready_ = readyFuture.get();
    }
    // Quitting the loop lets serve leave g_main_loop_run and close its connection. The join has to
    // come before the unrefs, since the thread uses the loop and context until it ends, and the
    // bus is stopped last, when no connection of the fake is left on it.
    ~FakeUDisks() {
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }
    // Returns a copy taken under the lock, so the caller can compare it while the service thread
    // is free to append.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void serve(std::promise<bool>& ready) {
        // GDBus delivers calls to the context that is the thread's default when an object is
        // registered, so this must come before the registrations for methodCall to run on this
        // thread's loop.
        g_main_context_push_thread_default(context_);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        bool ok = connection && node;
        if (ok) {
            static const GDBusInterfaceVTable vtable = {&FakeUDisks::methodCall, nullptr, nullptr, {}};
            // A registration returns 0 on failure. After the first failure ok stays false and the
            // remaining objects are skipped.
            auto add = [&](const char* path, const char* interface) {
                ok = ok && g_dbus_connection_register_object(connection, path,
                                                             g_dbus_node_info_lookup_interface(node, interface),
                                                             &vtable, this, nullptr, nullptr) != 0;
            };
            // The paths exported from here on must match the block devices and drives named in
            // kManagedObjects, or a call on a listed object would find nothing there.
            add("/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager");
            for (const char* block : {"sda1", "sdb1", "vda1"})
                add((std::string("/org/freedesktop/UDisks2/block_devices/") + block).c_str(),
                    "org.freedesktop.UDisks2.Filesystem");
            for (const char* drive : {"Reader", "Stick"})
                add((std::string("/org/freedesktop/UDisks2/drives/") + drive).c_str(), "org.freedesktop.UDisks2.Drive");
            // The name is requested after the objects are registered, so a client that can see the
            // service can also reach its objects.
            GVariant* owned = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.UDisks2", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                5000, nullptr, nullptr);
            ok = ok && owned;
            if (owned) g_variant_unref(owned);
        }
        // Reported before the loop runs. A call that arrives in between waits in the context until
        // the loop dispatches it.
        ready.set_value(ok);
        if (ok) g_main_loop_run(loop_);
        if (node) g_dbus_node_info_unref(node);
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_context_pop_thread_default(context_);
    }

    // GDBus needs a plain function, so the instance arrives through the user data given at
    // registration. Listing the objects is answered without being recorded, which leaves only the
    // actions, such as Unmount and Eject, in the call list.
    static void methodCall(GDBusConnection*, const char*, const char* object, const char*, const char* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeUDisks*>(data);
        if (std::string(method) == "GetManagedObjects") {
            GVariant* objects =
                g_variant_parse(G_VARIANT_TYPE("a{oa{sa{sv}}}"), kManagedObjects, nullptr, nullptr, nullptr);
            // A D-Bus reply body is a tuple, even for a single value, so the dictionary is wrapped
            // in a tuple of one.
            g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&objects, 1));
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            // Recorded before the reply goes out, so once the client has its answer the call is
            // already in the list.
            self->calls_.push_back(std::string(object) + " " + method);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GTestDBus* bus_ = nullptr;
    std::string address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    bool ready_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// The rows share one fake, whose call list keeps growing, while each row gets a new ejector.
TEST(VolumeEjectorTest, UnmountsTheObjectHoldingThePathThenEjectsOrPowersOffItsDrive) {
    FakeUDisks udisks;
    ASSERT_TRUE(udisks.ready());
    testing::TempFolder unmounted;
    const struct {
        const char* label;
        std::string path;
        EjectOutcome outcome;
        std::vector<std::string> calls;
    } cases[] = {
        {"ejectable drive, second mount point", "/media/ann/EOS DIGITAL", EjectOutcome::ejected,
         {"/org/freedesktop/UDisks2/block_devices/sdb1 Unmount", "/org/freedesktop/UDisks2/drives/Reader Eject"}},
        {"trailing slash", "/media/ann/EOS DIGITAL/", EjectOutcome::ejected,
         {"/org/freedesktop/UDisks2/block_devices/sdb1 Unmount", "/org/freedesktop/UDisks2/drives/Reader Eject"}},
        {"drive that cannot eject", "/media/ann/OTHER", EjectOutcome::ejected,
         {"/org/freedesktop/UDisks2/block_devices/sda1 Unmount", "/org/freedesktop/UDisks2/drives/Stick PowerOff"}},
        {"no drive", "/media/ann/NO DRIVE", EjectOutcome::unmounted,
         {"/org/freedesktop/UDisks2/block_devices/vda1 Unmount"}},
        {"no object holds the path: umount2, which refuses a plain folder", unmounted.path().string(),
         EjectOutcome::failed, {}},
    };
    // Number of calls already accounted for by earlier rows. It runs 0, 2, 4, 6, 7 through the
    // table, so the second row is compared from index 2 on and the last row must add nothing.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        UDisksVolumeEjector ejector(udisks.address());
        EXPECT_EQ(ejector.eject(c.path), c.outcome);
        const auto calls = udisks.calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(seen), calls.end()), c.calls);
        seen = calls.size();
    }
}

TEST(VolumeEjectorTest, WithoutABusItUnmountsDirectly) {
    testing::TempFolder folder;
    UDisksVolumeEjector ejector(std::nullopt);
    EXPECT_EQ(ejector.eject(folder.path()), EjectOutcome::failed);  // not a mount point
    // A failed unmount must leave the folder itself in place.
    EXPECT_TRUE(std::filesystem::exists(folder.path()));
}

}  // namespace
}  // namespace quorvel
