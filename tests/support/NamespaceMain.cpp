// main() for tests that mount file systems. It runs while the process is still single-
// threaded, as unshare(CLONE_NEWNS) requires; listing the tests mounts nothing, since
// test discovery runs the executable at build time.
#include "support/NamespaceMain.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorvel::testing {
namespace {
std::string refusal = "not set up";
bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_list_tests")) return true;
    return false;
}
}  // namespace

const char* privateMountNamespaceRefusal() { return refusal.empty() ? nullptr : refusal.c_str(); }

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    using quorvel::testing::refusal;
    std::filesystem::path home;
    if (quorvel::testing::listingOnly(argc, argv)) {
        refusal = "only listing the tests";
    } else if (::geteuid() != 0) {
        refusal = "needs root to mount file systems";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        refusal = std::string("the kernel refused a private mount namespace: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refusal = std::string("the kernel refused to make mounts private: ") + std::strerror(errno);
    } else {
        refusal.clear();
    }
    if (!quorvel::testing::listingOnly(argc, argv)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-home-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            home = pattern;
            ::setenv("HOME", pattern.c_str(), 1);
            // blkid's cache file stays inside the test's home, not in the machine's /run.
            ::setenv("BLKID_FILE", (home / "blkid.tab").c_str(), 1);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
