#include "render/OriginalCache.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorvel {

namespace {

[[noreturn]] void throwErrno(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), path.string());
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

OriginalCache::OriginalCache(std::size_t limit, std::int64_t maxBytes) : limit_(limit), maxBytes_(maxBytes) {}

OriginalCache::Original OriginalCache::original(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    // O_NONBLOCK so that a FIFO at the path cannot hang the open; it is refused below.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throwErrno(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throwErrno(errno, path);
    if (S_ISDIR(st.st_mode)) throwErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode)) throwErrno(EINVAL, path);

    const Key key{path.string(), std::int64_t(st.st_size),
                  std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, std::uint64_t(st.st_dev),
                  std::uint64_t(st.st_ino)};
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return Original{entries_.front().bytes, entries_.front().probe};
        }
    }

    // Plain reads until the end of the file, which may differ from the size fstat saw when
    // the file is being written; the entry then keeps the size the bytes really have. The
    // buffer is not zero-filled first: the read is the only pass over it.
    SharedBytes bytes;
    if (const int error = readSharedBytes(fd.get(), std::size_t(st.st_size), bytes)) throwErrno(error, path);

    // Any older version of the same file is stale now.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.path == key.path) {
            totalBytes_ -= std::int64_t(it->bytes->size());
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    Original read{std::move(bytes), std::make_shared<OriginalProbeSlot>()};
    // A file over the whole budget is read for this render and dropped.
    if (std::int64_t(read.bytes->size()) > maxBytes_ || limit_ == 0) return read;

    entries_.push_front(Entry{key, read.bytes, read.probe});
    totalBytes_ += std::int64_t(read.bytes->size());
    while (entries_.size() > limit_ || (entries_.size() >= 2 && totalBytes_ > maxBytes_)) {
        totalBytes_ -= std::int64_t(entries_.back().bytes->size());
        entries_.pop_back();
    }
    return read;
}

std::size_t OriginalCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::int64_t OriginalCache::totalBytes() const {
    std::lock_guard lock(mutex_);
    return totalBytes_;
}

bool OriginalCache::contains(const std::filesystem::path& path) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.key.path == path.string()) return true;
    return false;
}

}  // namespace quorvel
