// An import killed in the middle (a real SIGKILL of a child process): the photos whose copies
// finished are in the saved catalog, and the next import of the same folder takes the copies
// that landed without a row over instead of copying them again beside themselves.
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

extern char** environ;

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 300;
// Copies after this one land but never finish; the run is killed once the rest is saved.
constexpr int kHold = 120;

// Starts the child with its standard output on a pipe; the pipe's reading end in `output`.
pid_t spawnImport(const fs::path& source, const fs::path& library, int& output) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::string path = IMPORT_KILL_CHILD, from = source.string(), to = library.string(), hold = std::to_string(kHold);
    char* argv[] = {path.data(), from.data(), to.data(), hold.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output = fds[0];
    return pid;
}

// Reads the child's lines until it reports `rows` saved photos, or the end; the last count.
long waitForRows(int fd, long rows) {
    long saved = -1;
    std::string pending;
    char buffer[256];
    while (saved < rows) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, std::size_t(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (pending.compare(0, 5, "rows ") == 0) saved = std::stol(pending.substr(5, end - 5));
    }
    return saved;
}

struct Originals {
    std::set<std::string> visible;     // paths
    std::set<std::string> temporary;   // hidden files
};
Originals originalsIn(const fs::path& folder) {
    Originals out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory()) continue;
        (it->path().filename().string().front() == '.' ? out.temporary : out.visible).insert(it->path().string());
    }
    return out;
}

TEST(ImportKillTest, AKilledRunLeavesRowsForItsCopiesAndTheNextRunTakesOverTheRest) {
    testing::TempFolder source, home;
    for (int i = 0; i < kFiles; ++i) {
        const auto jpeg = testing::makeJpeg(testing::JpegOptions(64 + i % 7, 48 + i / 7, 90));
        testing::writeText(source / ("IMG_" + std::to_string(1000 + i) + ".JPG"), std::string(jpeg.begin(), jpeg.end()));
    }
    const fs::path library = home / "Library";
    int output = -1;
    const pid_t pid = spawnImport(source.path(), library, output);
    ASSERT_GT(pid, 0);
    // Saved batch by batch as the copies land: every finished photo is on disk while the
    // run is still going.
    const long saved = waitForRows(output, kHold);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);
    ASSERT_EQ(saved, kHold) << "the child ended before the kill";
    ASSERT_TRUE(WIFSIGNALED(status));

    ManualExecutor executor;
    TaskPool pool(4);
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, library);
    catalog.load();
    ASSERT_FALSE(catalog.loadFailed()) << catalog.errorMessage().value_or("");
    const fs::path originals = catalog.libraryURL() / "Originals";
    const Originals left = originalsIn(originals);
    std::set<std::string> rows;
    for (const CatalogPhoto& photo : catalog.photos()) rows.insert(photo.path);
    EXPECT_EQ(rows.size(), std::size_t(kHold));
    for (const std::string& row : rows) EXPECT_TRUE(left.visible.contains(row)) << row;
    // The copies in flight at the kill landed without rows.
    EXPECT_GE(left.visible.size(), rows.size() + 1);
    EXPECT_LE(left.visible.size(), rows.size() + 4);
    // A copy cut off by the kill is stale by the next run in real life; here it is made so.
    for (const std::string& temp : left.temporary)
        fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::hours(1));

    ImportSession again(ImportSource::files({source.path()}), ImportServices{&executor, &pool, nullptr});
    bool scanned = false;
    again.scan(catalog, [&] { scanned = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto drainUntil = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    ASSERT_TRUE(drainUntil([&] { return scanned; }));
    EXPECT_EQ(again.selectedCount(), kFiles - static_cast<int>(rows.size())) << "the recorded ones are duplicates";
    again.setCopyIntoLibrary(true);
    std::optional<std::vector<Uuid>> ids;
    again.importSelected(catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));
    EXPECT_TRUE(again.failures().empty());

    const Originals after = originalsIn(originals);
    EXPECT_EQ(catalog.photos().size(), std::size_t(kFiles));
    EXPECT_EQ(after.visible.size(), std::size_t(kFiles)) << "nothing copied twice";
    EXPECT_TRUE(after.temporary.empty());
    std::set<std::string> names;
    for (const std::string& path : after.visible) names.insert(fs::path(path).filename().string());
    EXPECT_EQ(names.size(), std::size_t(kFiles));
    EXPECT_EQ(names.count("IMG_1000-2.JPG"), 0u);
    for (const CatalogPhoto& photo : catalog.photos()) EXPECT_TRUE(after.visible.contains(photo.path)) << photo.path;
    EXPECT_EQ(catalog.checkInvariants(), std::nullopt);
}

}  // namespace
}  // namespace quorvel
