/*
 * Writes, copies and moves files so that a final name appears only once its content is complete.
 * Most writers share one path: createTemporary opens a hidden file in the target folder, the data
 * is written, finishTemporary flushes and closes it, and a rename gives it its name, after which
 * the folder is flushed. The rename either replaces the old file or goes through renameNoReplace,
 * with placeNoReplace trying numbered names. The order matters: flushing before the rename keeps a
 * crash from leaving the name on unwritten data. The process-wide fault variables let chosen steps
 * fail on demand.
 */
#include "platform/files/FileOperations.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel {
namespace {

// No FileFaultPoint has this value, since they count up from 0, so no step matches it.
constexpr int kNoFault = -1;
std::atomic<int> gFaultPoint{kNoFault};
std::atomic<int> gFaultError{0};

// The injected errno for `point`, or 0.
int injected(FileFaultPoint point) {
    return gFaultPoint.load(std::memory_order_relaxed) == static_cast<int>(point)
               ? gFaultError.load(std::memory_order_relaxed)
               : 0;
}

// Must be called before any other system call, cleanup included, because that call may change
// errno.
std::error_code lastError() { return errnoCode(errno); }

// Owns one descriptor, with -1 for none, and closes it on destruction, so early returns do not
// leak it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it; the caller now has to close it.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports the close error: on some file systems write errors surface only here.
    std::error_code close() {
        const int fd = fd_;
        // Forgotten before the close, so that neither reset() nor the destructor closes the same
        // number again, which by then could belong to another file.
        fd_ = -1;
        // EINTR is not reported: Linux has already released the descriptor then, and a retry could
        // close someone else's.
        return fd >= 0 && ::close(fd) != 0 && errno != EINTR ? lastError() : std::error_code{};
    }

private:
    int fd_;
};

// A bare "a.txt" has an empty parent, which cannot be opened as a folder, so "." stands in for it.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Keeps a joined name inside its folder. A NUL is refused because system calls would end the name
// there: "a\0b" would become "a".
bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string randomSuffix() {
    // One engine per thread, so no lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(8, 'x');
    // The -1 leaves out the terminating NUL of the array, which would cut the name short.
    for (auto& c : s) c = kDigits[engine() % (sizeof(kDigits) - 1)];
    return s;
}

// A new hidden file in `folder` (so a rename into place stays on one file system), opened for
// writing with `mode`.
std::error_code createTemporary(const std::filesystem::path& folder, std::string_view name,
                                mode_t mode, Fd& fd, std::filesystem::path& path) {
    // Keep the temporary name well inside NAME_MAX even for long target names.
    const std::string base(name.substr(0, 200));
    // O_EXCL makes open fail with EEXIST when the name is taken, even by a symbolic link, and only
    // that error leads to a new suffix. The longest name has 1 + 200 + 1 + 8 + 4 = 214 bytes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder / ("." + base + "." + randomSuffix() + ".tmp");
        const int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (f >= 0) {
            fd.reset(f);
            // Set the final mode before any data goes in, so content is never exposed wider.
            if (::fchmod(f, mode) != 0) {
                // Saved first, as closing and unlinking may overwrite errno.
                const auto ec = lastError();
                fd.reset();
                ::unlink(path.c_str());
                return ec;
            }
            return {};
        }
        if (errno != EEXIST) return lastError();
    }
    return errnoCode(EEXIST);
}

// write may take fewer bytes than offered, so the loop drops what was taken and offers the rest.
// An interrupted call is repeated. The injected fault strikes before the first byte.
std::error_code writeAll(int fd, std::string_view bytes) {
    if (const int e = injected(FileFaultPoint::WriteData)) return errnoCode(e);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

std::error_code syncFile(int fd) {
    if (const int e = injected(FileFaultPoint::SyncFile)) return errnoCode(e);
    return ::fsync(fd) == 0 ? std::error_code{} : lastError();
}

// Makes a rename in `folder` durable. File systems that cannot sync a folder say EINVAL; the
// rename itself has happened then, so that is not a failure.
std::error_code syncFolder(const std::filesystem::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return lastError();
    // A read-only file system (EROFS) is tolerated in the same way as EINVAL.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return lastError();
    return {};
}

// Flushes and closes a finished temporary file; removes it on failure.
std::error_code finishTemporary(Fd& fd, const std::filesystem::path& temp) {
    auto ec = syncFile(fd.get());
    // The close result counts as part of the write, so it has to be known before the caller
    // renames the file.
    if (!ec) ec = fd.close();
    if (ec) {
        // Needed when the flush failed and the descriptor is still open; after a failed close() it
        // does nothing.
        fd.reset();
        ::unlink(temp.c_str());
    }
    return ec;
}

// Writes `bytes` to a finished temporary file in `folder`.
std::error_code writeTemporary(const std::filesystem::path& folder, std::string_view name,
                               std::string_view bytes, mode_t mode, std::filesystem::path& temp) {
    // On success the descriptor is already closed and `temp` names a complete file that the caller
    // must rename or remove.
    Fd fd;
    if (auto ec = createTemporary(folder, name, mode, fd, temp)) return ec;
    if (auto ec = writeAll(fd.get(), bytes)) {
        fd.reset();
        ::unlink(temp.c_str());
        return ec;
    }
    return finishTemporary(fd, temp);
}

// Renames the finished temporary `temp` to `name` in `folder`, or the next free numbered name.
// The temporary file is removed on failure.
FileResult<std::filesystem::path> placeNoReplace(const std::filesystem::path& temp,
                                                 const std::filesystem::path& folder,
                                                 std::string_view name) {
    // Starting with "exists" lets the loop run its first round. It tries n = 1 to 99999 and stops
    // at success or at any error other than a taken name; if all are taken, file_exists is
    // returned.
    std::error_code ec = errnoCode(EEXIST);
    for (int n = 1; n < 100000 && ec == std::errc::file_exists; ++n) {
        auto target = folder / numberedName(name, n);
        ec = renameNoReplace(temp, target);
        if (!ec) {
            // The file already has its final name here, so the outcome of the folder flush does
            // not change the result.
            syncFolder(folder);
            return target;
        }
    }
    ::unlink(temp.c_str());
    return ec;
}

// Copies from the current offset of `from` to its end. copy_file_range lets the kernel move up to
// 16 MiB per call; where it is not supported for these files, a read and write loop with a 1 MiB
// buffer takes over.
std::error_code copyData(int from, int to) {
    bool usePlainCopy = false;
    bool copiedAny = false;
    std::string buffer;
    for (;;) {
        ssize_t n;
        if (!usePlainCopy) {
            // Null offsets make the call use and advance the descriptors' own positions, so each
            // round goes on where the last one ended.
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 24, 0);
            // The switch is made only while nothing has been copied; the same error after some
            // data is returned as a failure.
            if (n < 0 && !copiedAny &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                usePlainCopy = true;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::read(from, buffer.data(), buffer.size());
            if (n > 0) {
                if (auto ec = writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(n))))
                    return ec;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) return {};
        copiedAny = true;
        // Checked after a round that copied data, so the injected fault leaves a partly written
        // file to clean up. An empty source returns before reaching it.
        if (const int e = injected(FileFaultPoint::CopyData)) return errnoCode(e);
    }
}

// Compares device and inode, since two different paths can lead to one file. lstat looks at a
// symbolic link itself, not its target. If either path cannot be examined the answer is no.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

// There is one slot for the whole process: a second object replaces the first one's fault, and the
// end of either clears it.
ScopedFileFault::ScopedFileFault(FileFaultPoint point, int error) {
    gFaultError.store(error);
    gFaultPoint.store(static_cast<int>(point));
}

ScopedFileFault::~ScopedFileFault() { gFaultPoint.store(kNoFault); }

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    std::optional<mode_t> mode) {
    if (!mode) {
        struct stat st {};
        // The mask keeps the permission bits and drops the file type: 0100640 becomes 0640. If the
        // file cannot be examined, for example because it does not exist yet, 0644 is used.
        mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    }
    const auto folder = folderOf(path);
    std::filesystem::path temp;
    if (auto ec = writeTemporary(folder, path.filename().native(), bytes, *mode, temp)) return ec;
    int e = injected(FileFaultPoint::Rename);
    if (!e && ::rename(temp.c_str(), path.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(temp.c_str());
        return errnoCode(e);
    }
    // An error from here comes after the rename: readers already see the new content, but it may
    // not survive a crash.
    return syncFolder(folder);
}

std::error_code writeFileAtomicallyAt(int folderFd, std::string_view name, std::string_view bytes,
                                      mode_t mode) {
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    // A string_view need not end in NUL, which renameat requires, so the name is copied.
    const std::string target(name);
    const std::string base(name.substr(0, 200));
    std::string temp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temp = "." + base + "." + randomSuffix() + ".tmp";
        const int f = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f >= 0) fd.reset(f);
        else if (errno != EEXIST) return lastError();
    }
    if (!fd.valid()) return errnoCode(EEXIST);
    // Each step below runs only if those before it succeeded, so the first error is the one kept,
    // and the rename is reached only with flushed and closed data.
    std::error_code ec;
    if (::fchmod(fd.get(), mode) != 0) ec = lastError();
    if (!ec) ec = writeAll(fd.get(), bytes);
    if (!ec) ec = syncFile(fd.get());
    if (!ec) ec = fd.close();
    if (!ec) {
        if (const int e = injected(FileFaultPoint::Rename)) ec = errnoCode(e);
        else if (::renameat(folderFd, temp.c_str(), folderFd, target.c_str()) != 0) ec = lastError();
    }
    if (ec) {
        // Does nothing if close() has already taken the descriptor. `folderFd` is left open, as it
        // belongs to the caller.
        fd.reset();
        ::unlinkat(folderFd, temp.c_str(), 0);
        return ec;
    }
    // As in syncFolder: a folder that cannot be synced has still taken the rename.
    if (::fsync(folderFd) != 0 && errno != EINVAL && errno != EROFS) return lastError();
    return {};
}

std::error_code createFileExclusively(const std::filesystem::path& path, std::string_view bytes,
                                      mode_t mode) {
    // Written aside and renamed without replacing, so the name never shows a partial file.
    const auto folder = folderOf(path);
    std::filesystem::path temp;
    if (auto ec = writeTemporary(folder, path.filename().native(), bytes, mode, temp)) return ec;
    // On failure the temporary file still has its own name, so it is removed here; whatever holds
    // `path` is untouched.
    if (auto ec = renameNoReplace(temp, path)) {
        ::unlink(temp.c_str());
        return ec;
    }
    return syncFolder(folder);
}

std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int e = injected(FileFaultPoint::Rename)) return errnoCode(e);
    // The kernel checks and renames in one step. Testing for the name first would leave a gap in
    // which another process could create it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int e = errno;
    // These three errors can mean that the flag is not supported. Others, such as EEXIST for a
    // taken name or EXDEV for another file system, are final and go back to the caller, which may
    // act on them.
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return errnoCode(e);
    // No flag support here: a hard link is just as exclusive, for files.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return lastError();
    // Folders cannot be hard-linked, so anything but a regular file gets the first error back.
    if (!S_ISREG(st.st_mode)) return errnoCode(e);
    // link fails with EEXIST when the name is taken, which keeps the no-replace promise. For a
    // moment both names exist.
    if (::link(from.c_str(), to.c_str()) != 0) return lastError();
    // If the old name cannot be removed, the new one is taken back, so the file does not stay
    // under two names.
    if (::unlink(from.c_str()) != 0) {
        const auto ec = lastError();
        ::unlink(to.c_str());
        return ec;
    }
    return {};
}

std::error_code flushFolder(const std::filesystem::path& folder) { return syncFolder(folder); }

std::string lastComponent(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    // Trailing slashes must be gone by now: in "/a/b/" the last slash would otherwise be the final
    // character and leave "".
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return std::string(name);
}

// A name with no dot, or whose only dot comes first, has no extension: "README" becomes "README-2"
// and ".profile" becomes ".profile-2". With several dots the last one counts: "a.tar.gz" becomes
// "a.tar-2.gz".
std::string numberedName(std::string_view name, int n) {
    if (n <= 1) return std::string(name);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = name.size();
    std::string result(name.substr(0, dot));
    result += '-';
    result += std::to_string(n);
    result += name.substr(dot);
    return result;
}

namespace {

// A finished hidden temporary in `folder` holding a copy of the regular file `source`, with
// its mode and times; on failure nothing is left behind.
FileResult<std::filesystem::path> copyToTemporary(const std::filesystem::path& source,
                                                  const std::filesystem::path& folder, std::string_view name) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return lastError();
    struct stat st {};
    // Asking the open descriptor rather than the path means the checked file is the one copied,
    // even if the path changes meanwhile.
    if (::fstat(in.get(), &st) != 0) return lastError();
    if (S_ISDIR(st.st_mode)) return errnoCode(EISDIR);
    if (!S_ISREG(st.st_mode)) return errnoCode(EINVAL);

    Fd out;
    std::filesystem::path temp;
    if (auto ec = createTemporary(folder, name, st.st_mode & 07777, out, temp)) return ec;
    auto ec = copyData(in.get(), out.get());
    if (!ec) {
        // Set after the data, because writing would update the modification time again, and before
        // finishTemporary closes the descriptor.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    if (ec) {
        out.reset();
        ::unlink(temp.c_str());
        return ec;
    }
    if (auto finishError = finishTemporary(out, temp)) return finishError;
    return temp;
}

}  // namespace

FileResult<std::filesystem::path> copyNoReplace(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                std::string_view name) {
    // Refused before anything is created; a name such as "../x" would otherwise lead out of
    // `folder`.
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    auto temp = copyToTemporary(source, folder, name);
    if (!temp) return temp.error();
    return placeNoReplace(*temp, folder, name);
}

// Tries plain renames under numbered names first and copies only across file systems. A source
// already in `folder` can meet itself: moving "A-2.JPG" as "A.JPG" while another "A.JPG" exists
// finds itself at n = 2 and stays there.
FileResult<std::filesystem::path> moveNoReplace(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                std::string_view name) {
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    std::error_code ec = errnoCode(EEXIST);
    for (int n = 1; n < 100000 && ec == std::errc::file_exists; ++n) {
        auto target = folder / numberedName(name, n);
        ec = renameNoReplace(source, target);
        if (!ec) {
            syncFolder(folder);
            return target;
        }
        // Moving a file onto itself is already done.
        if (ec == std::errc::file_exists && sameFile(source, target)) return target;
    }
    // Reached with an error in hand. Only a source on another file system goes on to the copy; a
    // taken name after the last number is returned too.
    if (ec != std::errc::cross_device_link) return ec;

    // The copy picks its own number, starting again from 1. A folder cannot be moved this way and
    // ends with EISDIR.
    auto copy = copyNoReplace(source, folder, name);
    if (!copy) return copy;
    if (::unlink(source.c_str()) != 0) {
        // Kept before the copy is removed, since that call may change errno.
        const auto unlinkError = lastError();
        ::unlink(copy->c_str());
        return unlinkError;
    }
    syncFolder(folderOf(source));
    return copy;
}

FileResult<std::filesystem::path> writeFileNoReplace(const std::filesystem::path& folder,
                                                     std::string_view name, std::string_view bytes,
                                                     mode_t mode) {
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    std::filesystem::path temp;
    if (auto ec = writeTemporary(folder, name, bytes, mode, temp)) return ec;
    return placeNoReplace(temp, folder, name);
}

NoReplaceFile::NoReplaceFile(int fd, std::filesystem::path temp, std::filesystem::path folder, std::string name)
    : fd_(fd), temp_(std::move(temp)), folder_(std::move(folder)), name_(std::move(name)) {}

FileResult<NoReplaceFile> NoReplaceFile::create(const std::filesystem::path& folder, std::string_view name,
                                                mode_t mode) {
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    Fd fd;
    std::filesystem::path temp;
    if (auto ec = createTemporary(folder, name, mode, fd, temp)) return ec;
    // release() hands the descriptor to the new object; without it the local Fd would close it on
    // return.
    return NoReplaceFile(fd.release(), std::move(temp), folder, std::string(name));
}

NoReplaceFile::NoReplaceFile(NoReplaceFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)) {
    // A moved-from path has no guaranteed value, so it is cleared; otherwise the old object's
    // destructor could delete the file now owned by this one.
    other.temp_.clear();
}

NoReplaceFile& NoReplaceFile::operator=(NoReplaceFile&& other) noexcept {
    if (this != &other) {
        // Drops the file this object held before taking the other; the self check keeps it from
        // deleting its own.
        discard();
        fd_ = std::exchange(other.fd_, -1);
        temp_ = std::move(other.temp_);
        other.temp_.clear();
        folder_ = std::move(other.folder_);
        name_ = std::move(other.name_);
    }
    return *this;
}

NoReplaceFile::~NoReplaceFile() { discard(); }

// Can be called again or after commit(): -1 and an empty path mean there is nothing left to close
// or remove.
void NoReplaceFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

// Both members are emptied before the work starts, so a second call gets EBADF even if the first
// failed, and the destructor finds nothing to do. The helpers called here remove the temporary
// file on failure.
FileResult<std::filesystem::path> NoReplaceFile::commit() {
    if (fd_ < 0 || temp_.empty()) return errnoCode(EBADF);
    Fd fd(std::exchange(fd_, -1));
    const auto temp = std::exchange(temp_, {});
    if (auto ec = finishTemporary(fd, temp)) return ec;
    return placeNoReplace(temp, folder_, name_);
}

// Takes over a finished, closed file. A non-empty temp_ means it is still staged and has to be
// removed or placed.
StagedFile::StagedFile(std::filesystem::path temp, std::filesystem::path folder)
    : temp_(std::move(temp)), folder_(std::move(folder)) {}

FileResult<StagedFile> StagedFile::write(const std::filesystem::path& folder, std::string_view nameHint,
                                         std::string_view bytes, mode_t mode) {
    if (!isSingleComponent(nameHint)) return errnoCode(EINVAL);
    std::filesystem::path temp;
    if (auto ec = writeTemporary(folder, nameHint, bytes, mode, temp)) return ec;
    return StagedFile(std::move(temp), folder);
}

FileResult<StagedFile> StagedFile::copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                                        std::string_view nameHint) {
    if (!isSingleComponent(nameHint)) return errnoCode(EINVAL);
    auto temp = copyToTemporary(source, folder, nameHint);
    if (!temp) return temp.error();
    return StagedFile(std::move(*temp), folder);
}

// The exchange leaves the other object's temp_ empty, so its destructor does not remove the file.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::exchange(other.temp_, {})), folder_(std::move(other.folder_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        temp_ = std::exchange(other.temp_, {});
        folder_ = std::move(other.folder_);
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

std::error_code StagedFile::place(std::string_view name) {
    if (temp_.empty()) return errnoCode(EBADF);
    if (!isSingleComponent(name)) return errnoCode(EINVAL);
    const auto ec = renameNoReplace(temp_, folder_ / std::string(name));
    // temp_ is kept here so the caller can try another name without writing the data again.
    if (ec == std::errc::file_exists) return ec;
    if (ec) {
        discard();
        return ec;
    }
    // The temporary name no longer belongs to this object, so the destructor must not unlink it.
    temp_.clear();
    syncFolder(folder_);
    return {};
}

// Works from the top down, one component at a time: "/a//b/" is normalised to "/a/b/" and gives
// "/", "/a" and "/a/b". The mode is set only on folders made here.
std::error_code createDirectories(const std::filesystem::path& path, mode_t mode) {
    if (path.empty()) return errnoCode(EINVAL);
    std::filesystem::path prefix;
    for (const auto& part : path.lexically_normal()) {
        // A trailing slash yields an empty last part, which is skipped.
        if (part.empty()) continue;
        prefix /= part;
        if (::mkdir(prefix.c_str(), mode) == 0) {
            // mkdir applies the umask; the caller asked for exactly this mode.
            if (::chmod(prefix.c_str(), mode) != 0) return lastError();
            continue;
        }
        if (errno != EEXIST) return lastError();
        // Something has the name already, perhaps made by another process just now. stat follows
        // symbolic links, so a link to a folder is accepted, while a plain file gives ENOTDIR.
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0) return lastError();
        if (!S_ISDIR(st.st_mode)) return errnoCode(ENOTDIR);
    }
    return {};
}

FileResult<std::string> readFile(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return lastError();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return lastError();
    // Opening a folder for reading succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) return errnoCode(EISDIR);
    std::string content;
    // The size is only a hint to save reallocations. The loop reads until read returns 0, so a
    // file that has grown or shrunk since is still read to its end.
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) return content;
        content.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace quorvel
