// A process that is killed at any moment while saving leaves a sound database holding one
// complete state: the last one it reported saved, or the one it was writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "CatalogStoreFixture.hpp"

// Passed on to posix_spawn, so the writer runs with this process's environment.
extern char** environ;

namespace quorvel::testing {
namespace {

constexpr int kPhotos = 1500;
constexpr int kKills = 20;

// Starts the writer with its standard output on a pipe; returns the pipe's reading end.
pid_t spawnWriter(const std::filesystem::path& library, int& output) {
    int fds[2];
    // Both descriptors close in the child when it starts its program. Only the copy made on
    // descriptor 1 below stays open, as dup2 does not carry the close-on-exec flag over.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string path = CATALOG_CRASH_WRITER;
    const std::string folder = library.string();
    const std::string count = std::to_string(kPhotos);
    // These pointers lead into the three strings above, which have to live until posix_spawn has
    // returned.
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's writing end is closed by now. If it stayed open, reading would not reach the
    // end of the pipe after the writer's death.
    output = fds[0];
    return pid;
}

// Reads whole lines until `stopAfterFirst` (one line) or the end; returns the last number.
long readReports(int fd, bool stopAfterFirst, std::string& pending, long last) {
    // One read may bring several lines or part of one. The unfinished rest stays in `pending` for
    // the next call, and a line cut off by the kill is not counted.
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return last;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        bool gotLine = false;
        while ((end = pending.find('\n')) != std::string::npos) {
            last = std::stol(pending.substr(0, end));
            pending.erase(0, end + 1);
            gotLine = true;
        }
        if (stopAfterFirst && gotLine) return last;
    }
}

TEST_F(CatalogStoreTest, KilledWhileSavingLeavesOneCompleteState) {
    // The fixed seed repeats the same delays in each run, though where they fall in the writer's
    // work still varies.
    std::mt19937 random(20251216);
    std::uniform_int_distribution<int> delayMicroseconds(0, 400'000);
    // Carried from round to round: each writer continues the library its predecessor left behind.
    long lastReported = -1;

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t pid = spawnWriter(library(), output);
        ASSERT_GT(pid, 0);
        std::string pending;
        // Waiting for the first report puts the kill after the load and, in the first round, after
        // the initial save.
        const long first = readReports(output, true, pending, -1);
        ASSERT_GE(first, 0) << "the writer ended before its first save";
        // A restarted writer first reports the generation it loaded. Further reports may arrive in
        // the same read, so the number can be higher.
        EXPECT_GE(first, lastReported);

        // Not a timer: a random moment for the kill, somewhere inside the writing loop.
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        // Reports sent before the kill are still in the pipe. With the writer gone, reading ends
        // once they are used up.
        lastReported = readReports(output, false, pending, first);
        ::close(output);

        EXPECT_EQ(integrityCheck(library() / "Catalog.sqlite"), "ok");

        // Goes out of scope at the end of the round, before the next writer needs the library for
        // itself.
        auto catalog = makeCatalog();
        catalog->load();
        ASSERT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        // A save gives all photos the same keyword, so a second marker means rows of two saves. A
        // photo without keywords counts as the marker "".
        std::set<std::string> markers;
        for (const CatalogPhoto& photo : catalog->photos())
            markers.insert(photo.keywords.empty() ? "" : photo.keywords.front());
        ASSERT_EQ(markers.size(), 1u) << "a mixture of saves";
        const long generation = std::stol(markers.begin()->substr(1));
        // The kill can fall between a finished flush and its report. With 12 reported, both 12 and
        // 13 are complete states.
        EXPECT_TRUE(generation == lastReported || generation == lastReported + 1)
            << "found " << generation << " after " << lastReported << " was reported saved";
        // Each generation adds one photo, so generation 12 holds 1512.
        EXPECT_EQ(catalog->photos().size(), static_cast<std::size_t>(kPhotos + generation));
        lastReported = generation;
    }
}

TEST_F(CatalogStoreTest, ALibraryAnotherProcessHasLoadedIsRefusedAndNothingIsWritten) {
    int output = -1;
    const pid_t pid = spawnWriter(library(), output);
    ASSERT_GT(pid, 0);
    std::string pending;
    // Once a save is reported the writer has loaded the library, and it keeps running through the
    // block below.
    ASSERT_GE(readReports(output, true, pending, -1), 0) << "the writer ended before its first save";

    {
        auto catalog = makeCatalog();
        catalog->load();
        EXPECT_TRUE(catalog->loadFailed());
        EXPECT_EQ(catalog->errorMessage(), "The library is in use by another Quorvel process.");
        EXPECT_TRUE(catalog->photos().empty());
        // Editing after a refused load must not lead to a write, so the flush has to fail as well.
        catalog->addPhotos({samplePhoto(1)}, Uuid::random(), true);
        EXPECT_FALSE(catalog->flush());
        EXPECT_FALSE(catalog->sqlite()->isOpen()) << "the database was not even opened";
    }

    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);

    // The lock goes with the process; catalogs of one process share it.
    auto first = makeCatalog();
    first->load();
    ASSERT_FALSE(first->loadFailed()) << first->errorMessage().value_or("");
    // Loaded while the first catalog is still alive, which is what shows that the two share the
    // lock.
    auto second = makeCatalog();
    second->load();
    EXPECT_FALSE(second->loadFailed()) << second->errorMessage().value_or("");
    EXPECT_EQ(second->photos().size(), first->photos().size());
}

}  // namespace
}  // namespace quorvel::testing
