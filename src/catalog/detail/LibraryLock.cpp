#include "catalog/detail/LibraryLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace quorvel {

namespace {

// The locks this process holds, by the lock file's identity (device, inode).
std::mutex gLocksMutex;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<LibraryLock>> gLocks;

}  // namespace

std::shared_ptr<LibraryLock> LibraryLock::acquire(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    const std::filesystem::path file = folder / kFileName;
    // Close-on-exec: a process this one starts must not inherit the library.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return nullptr;
    }
    const std::pair<dev_t, ino_t> key(info.st_dev, info.st_ino);

    std::lock_guard guard(gLocksMutex);
    if (auto held = gLocks[key].lock()) {
        // This descriptor holds no lock, so closing it leaves the shared one in place.
        ::close(fd);
        return held;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error = errno == EWOULDBLOCK ? std::make_error_code(std::errc::resource_unavailable_try_again)
                                     : std::error_code(errno, std::generic_category());
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<LibraryLock> lock(new LibraryLock(fd));
    gLocks[key] = lock;
    return lock;
}

LibraryLock::~LibraryLock() {
    // Closing the only descriptor of the lock's open file releases it. The registry entry is
    // expired now and is replaced by the next acquire of that file.
    ::close(fd_);
}

}  // namespace quorvel
