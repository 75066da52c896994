// Real mounts: two ext2 card images on loop devices, one below HOME (where the file manager
// shows volumes) and one outside it. Runs in a private mount namespace (NamespaceMain), so
// nothing stays mounted after the process ends.
#include "import/DeviceWatcher.hpp"

#include "platform/concurrency/ManualExecutor.hpp"
#include "support/NamespaceMain.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a program with an argument array (no shell); its exit status, or -1.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ext2 image labelled EOS_DIGITAL with a DCIM folder.
void makeCardImage(const fs::path& image, const fs::path& content) {
    fs::create_directories(content / "DCIM" / "100CANON");
    { std::ofstream(image, std::ios::binary).flush(); }
    fs::resize_file(image, 4 << 20);
    ASSERT_EQ(run({"mkfs.ext2", "-q", "-F", "-L", "EOS_DIGITAL", "-d", content.string(), image.string()}), 0);
}

// Attaches `image` to a free loop device that detaches itself once unmounted, and mounts
// it at `at`. Empty with the reason in `refusal` when the kernel refuses.
bool mountImage(const fs::path& image, const fs::path& at, std::string& refusal) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return refusal = std::string("no loop control: ") + std::strerror(errno), false;
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    if (number < 0) return refusal = std::string("no free loop device: ") + std::strerror(errno), false;
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0 || backing < 0) {
        refusal = "cannot open " + device + ": " + std::strerror(errno);
        if (loop >= 0) ::close(loop);
        if (backing >= 0) ::close(backing);
        return false;
    }
    loop_config config{};
    config.fd = static_cast<__u32>(backing);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    bool ok = ::ioctl(loop, LOOP_CONFIGURE, &config) == 0;
    if (!ok) refusal = std::string("the kernel refused the loop device: ") + std::strerror(errno);
    ::close(backing);
    if (ok && ::mount(device.c_str(), at.c_str(), "ext2", MS_NOSUID | MS_NODEV, nullptr) != 0) {
        refusal = std::string("the kernel refused the mount: ") + std::strerror(errno);
        ok = false;
    }
    ::close(loop);  // the mount holds the device now; autoclear frees it on unmount
    return ok;
}

class MountedCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = testing::privateMountNamespaceRefusal()) GTEST_SKIP() << reason;
    }
    // Runs main-thread jobs until `done`, bounded; the watch thread and the scan post to it.
    template <class F>
    bool drainUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (executor.drain() == 0) std::this_thread::yield();
        }
        return true;
    }
    ManualExecutor executor;
    TaskPool pool{2};
};

TEST_F(MountedCardTest, AnImageBelowHomeIsACardThroughTheMountWatchAndEjectsWithoutAShell) {
    const fs::path home = std::getenv("HOME");
    testing::TempFolder work;  // outside HOME
    const fs::path inside = home / "-card $(touch y) 'x'; touch y";
    const fs::path outside = work / "outside";
    fs::create_directories(inside);
    fs::create_directories(outside);
    ASSERT_NO_FATAL_FAILURE(makeCardImage(work / "inside.img", work / "inside-content"));
    ASSERT_NO_FATAL_FAILURE(makeCardImage(work / "outside.img", work / "outside-content"));

    DeviceWatcherServices services = DeviceWatcher::systemServices(executor, pool);
    services.ejector = std::make_shared<UDisksVolumeEjector>(std::nullopt);  // no bus: umount2
    services.cameraBackend = nullptr;  // cards only
    DeviceWatcher watcher(std::move(services));
    int published = 0;
    bool outsideSeen = false;
    auto c = watcher.cardsChanged.connect([&] {
        ++published;
        for (const auto& card : watcher.cards()) outsideSeen |= card.url == outside;
    });
    auto hasInside = [&] {
        for (const auto& card : watcher.cards())
            if (card.url == inside) return true;
        return false;
    };
    watcher.start();
    ASSERT_TRUE(drainUntil([&] { return published >= 1; }));
    ASSERT_FALSE(hasInside());

    std::string refusal;
    if (!mountImage(work / "outside.img", outside, refusal)) GTEST_SKIP() << refusal;
    if (!mountImage(work / "inside.img", inside, refusal)) {
        ::umount2(outside.c_str(), MNT_DETACH);
        GTEST_SKIP() << refusal;
    }
    // Only the mount watch can refresh the list now.
    ASSERT_TRUE(drainUntil(hasInside));
    const CardVolume card = *std::find_if(watcher.cards().begin(), watcher.cards().end(),
                                          [&](const CardVolume& v) { return v.url == inside; });
    EXPECT_EQ(card.name, "EOS_DIGITAL");
    EXPECT_FALSE(card.isRemovable);
    EXPECT_FALSE(outsideSeen);

    watcher.eject(card.url);
    ASSERT_TRUE(drainUntil([&] { return !hasInside(); }));
    EXPECT_FALSE(fs::exists(inside / "DCIM"));  // unmounted: the bare folder again
    EXPECT_FALSE(outsideSeen);
    for (const fs::path& folder : {fs::current_path(), home, inside, work.path()}) {
        SCOPED_TRACE(folder.string());
        EXPECT_FALSE(fs::exists(folder / "y"));
    }
    ::umount2(outside.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace quorvel
