/*
 * Wraps POSIX file calls so that each failure leaves as a HandoffFailure. Every open passes its
 * result straight to checkedOpen, which hands the descriptor to an owner and then checks the kind
 * of what was really opened. Regular files are opened non-blocking and switched back once they are
 * known to be regular. The read functions, the listing and FolderLock only borrow the descriptor
 * they are given, so the caller must keep it open.
 */
#include "link/detail/HandoffFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/HandoffFailure.hpp"
#include "platform/files/FileResult.hpp"

namespace quorvel::link::detail {

namespace {

[[noreturn]] void throwErrno(int error) { throw HandoffFailure(errnoCode(error)); }

[[noreturn]] void throwInvalid() { throw HandoffFailure(HandoffError::invalidItem); }

// The kind check on an opened descriptor.
void requireItemKind(int fd, EntryKind kind) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwErrno(errno);
    const bool ok = kind == EntryKind::directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    if (!ok) throwInvalid();
}

// Must be called directly on the result of the open, as it reads errno and another system call in
// between could change it. The owner exists before the kind check, so a throw there does not leave
// the descriptor behind.
UniqueFd checkedOpen(int fd, EntryKind kind) {
    if (fd < 0) {
        const int error = errno;
        // The kernel's refusals of a link (O_NOFOLLOW) or of a non-folder (O_DIRECTORY).
        if (error == ELOOP || error == ENOTDIR) throwInvalid();
        throwErrno(error);
    }
    UniqueFd owned(fd);
    requireItemKind(owned.get(), kind);
    return owned;
}

// O_NOCTTY keeps a terminal device from becoming the process's controlling terminal in the moment
// before the kind check refuses it.
int flags(EntryKind kind) {
    return kind == EntryKind::directory ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                                        : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

// O_NONBLOCK only kept a FIFO from blocking the open; reads of the regular file block again.
void clearNonBlocking(int fd) {
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
}

// The result of opening a regular file, where a missing one gives an invalid descriptor.
UniqueFd openIfPresent(int fd) {
    // Only ENOENT means missing. Any other failure, such as a link, still throws through
    // checkedOpen, which finds errno unchanged.
    if (fd < 0 && errno == ENOENT) return UniqueFd();
    UniqueFd opened = checkedOpen(fd, EntryKind::regularFile);
    clearNonBlocking(opened.get());
    return opened;
}

}  // namespace

UniqueFd openEntry(int folderFd, std::string_view name, EntryKind kind) {
    // openat needs a terminating null, which a string_view does not promise.
    const std::string entry(name);
    UniqueFd fd = checkedOpen(::openat(folderFd, entry.c_str(), flags(kind)), kind);
    if (kind == EntryKind::regularFile) clearNonBlocking(fd.get());
    return fd;
}

UniqueFd openFile(const std::string& path) {
    UniqueFd fd = checkedOpen(::open(path.c_str(), flags(EntryKind::regularFile)), EntryKind::regularFile);
    clearNonBlocking(fd.get());
    return fd;
}

UniqueFd openFileIfPresent(int folderFd, std::string_view name) {
    const std::string entry(name);
    return openIfPresent(::openat(folderFd, entry.c_str(), flags(EntryKind::regularFile)));
}

UniqueFd openFileIfPresent(const std::string& path) {
    return openIfPresent(::open(path.c_str(), flags(EntryKind::regularFile)));
}

// Reads from the descriptor's current position, so a second call on the same descriptor does not
// start over.
std::vector<std::uint8_t> readAll(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwErrno(errno);
    std::vector<std::uint8_t> bytes;
    // The size is only a hint that saves reallocations; the loop runs to the real end even if the
    // file grows or shrinks meanwhile.
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno);
        }
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

std::string readAllText(int fd) {
    const auto bytes = readAll(fd);
    return std::string(bytes.begin(), bytes.end());
}

mode_t modeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwErrno(errno);
    // Drops the file type bits and keeps the rest: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

std::vector<std::string> entryNames(int folderFd, bool includeHidden) {
    // fdopendir takes over the descriptor it is given, so it gets its own copy.
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throwErrno(errno);
    // The copy shares its read position with `folderFd`, hence the rewind below: without it, a
    // second listing of the same descriptor would begin where the first one stopped.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
    if (!dir) {
        // On failure fdopendir has not taken the copy, so it is closed here, after saving errno.
        const int error = errno;
        ::close(copy);
        throwErrno(error);
    }
    ::rewinddir(dir.get());
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) throwErrno(errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!includeHidden && name.front() == '.') continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the lock is granted. An flock belongs to the open file description, so a second
// FolderLock on the same descriptor converts the first one's lock instead of waiting for it, and
// whichever is destroyed first releases it.
FolderLock::FolderLock(int folderFd, Mode mode) : fd_(folderFd) {
    while (::flock(fd_, mode == Mode::shared ? LOCK_SH : LOCK_EX) != 0) {
        if (errno != EINTR) throwErrno(errno);
    }
}

FolderLock::~FolderLock() { ::flock(fd_, LOCK_UN); }

}  // namespace quorvel::link::detail
