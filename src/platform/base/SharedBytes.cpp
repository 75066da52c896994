#include "platform/base/SharedBytes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>
#include <utility>

namespace quorvel {

namespace {

// Large buffers are whole 2 MiB pages marked for transparent huge pages, as the image
// layer's: a 48 MB original then costs a few dozen page faults to read instead of about
// twelve thousand. Where huge pages are off the advice is ignored.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
constexpr std::size_t kLargeBytes = std::size_t(4) << 20;

// Given-up large buffers, for the next read of about their size: faulting in (and the
// kernel's zeroing of) fresh pages is most of the cost of reading a RAW original into
// memory. A buffer serves a request it exceeds by at most a quarter (or two huge pages);
// the pool keeps at most kIdleBytes, dropping the oldest first.
constexpr std::size_t kIdleBytes = std::size_t(192) << 20;

struct IdleBuffers {
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::uint8_t*>> idle;  // (capacity, buffer), oldest first
    std::size_t bytes = 0;

    std::uint8_t* take(std::size_t wanted, std::size_t& capacity) {
        std::lock_guard lock(mutex);
        auto best = idle.end();
        for (auto it = idle.begin(); it != idle.end(); ++it)
            if (it->first >= wanted && it->first - wanted <= std::max(wanted / 4, 2 * kHugePageBytes) &&
                (best == idle.end() || it->first < best->first))
                best = it;
        if (best == idle.end()) return nullptr;
        std::uint8_t* p = best->second;
        capacity = best->first;
        bytes -= capacity;
        idle.erase(best);
        return p;
    }
    void give(std::uint8_t* p, std::size_t capacity) {
        std::vector<std::uint8_t*> dropped;
        {
            std::lock_guard lock(mutex);
            idle.emplace_back(capacity, p);
            bytes += capacity;
            while (bytes > kIdleBytes) {
                bytes -= idle.front().first;
                dropped.push_back(idle.front().second);
                idle.erase(idle.begin());
            }
        }
        for (std::uint8_t* q : dropped) std::free(q);
    }
};

IdleBuffers& idleBuffers() {
    static IdleBuffers* buffers = new IdleBuffers;  // never destroyed: buffers may outlive statics
    return *buffers;
}

// At least `bytes` of uninitialised memory; `capacity` tells how much it really is.
std::uint8_t* allocateUninitialised(std::size_t bytes, std::size_t& capacity) {
    if (bytes < kLargeBytes) {
        void* p = std::malloc(std::max<std::size_t>(bytes, 1));
        if (!p) throw std::bad_alloc();
        capacity = bytes;
        return static_cast<std::uint8_t*>(p);
    }
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (std::uint8_t* reused = idleBuffers().take(rounded, capacity)) return reused;
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);
    capacity = rounded;
    return static_cast<std::uint8_t*>(p);
}

void freeAllocation(std::uint8_t* p, std::size_t capacity) {
    if (!p) return;
    if (capacity >= kLargeBytes && capacity <= kIdleBytes)
        idleBuffers().give(p, capacity);
    else
        std::free(p);
}

}  // namespace

// Fills a fresh allocation, then hands it to a ByteBuffer; nothing else writes to one.
class ByteBufferFill {
public:
    explicit ByteBufferFill(std::size_t wanted) : data_(allocateUninitialised(wanted, capacity_)) {}
    ~ByteBufferFill() { freeAllocation(data_, capacity_); }
    ByteBufferFill(const ByteBufferFill&) = delete;
    ByteBufferFill& operator=(const ByteBufferFill&) = delete;

    std::uint8_t* free() { return data_ + filled_; }
    std::size_t room() const { return capacity_ - filled_; }
    void advance(std::size_t n) { filled_ += n; }
    // More room at the end, keeping what was read (a file that grew while being read).
    void grow(std::size_t more) {
        std::size_t capacity = 0;
        std::uint8_t* bigger = allocateUninitialised(capacity_ + more, capacity);
        std::memcpy(bigger, data_, filled_);
        freeAllocation(data_, capacity_);
        data_ = bigger;
        capacity_ = capacity;
    }
    ByteBuffer finish() && {
        ByteBuffer b;
        b.owned_ = std::exchange(data_, nullptr);
        b.capacity_ = capacity_;
        b.data_ = b.owned_;
        b.size_ = filled_;
        return b;
    }

private:
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;
    std::uint8_t* data_;
};

ByteBuffer::ByteBuffer(std::vector<std::uint8_t>&& bytes) : vector_(std::move(bytes)) {
    data_ = vector_.data();
    size_ = vector_.size();
}

ByteBuffer ByteBuffer::copyOf(std::span<const std::uint8_t> bytes) {
    ByteBufferFill fill(bytes.size());
    if (!bytes.empty()) std::memcpy(fill.free(), bytes.data(), bytes.size());
    fill.advance(bytes.size());
    return std::move(fill).finish();
}

ByteBuffer::~ByteBuffer() { release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this == &other) return *this;
    release();
    // A moved vector keeps its heap block, so the data pointer stays valid.
    vector_ = std::move(other.vector_);
    owned_ = std::exchange(other.owned_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void ByteBuffer::release() noexcept {
    freeAllocation(owned_, capacity_);
    owned_ = nullptr;
    capacity_ = 0;
    vector_ = {};
    data_ = nullptr;
    size_ = 0;
}

void PrintTo(const ByteBuffer& bytes, std::ostream* out) {
    *out << bytes.size() << " bytes";
    if (!bytes.empty()) *out << " starting 0x" << std::hex << int(bytes[0]) << std::dec;
}

int readSharedBytes(int fd, std::size_t expectedSize, SharedBytes& out) {
    // One spare byte lets the read that finds the end run without growing the buffer.
    ByteBufferFill fill(expectedSize + 1);
    for (;;) {
        if (fill.room() == 0) fill.grow(std::size_t(1) << 20);
        const ssize_t n = ::read(fd, fill.free(), fill.room());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        fill.advance(std::size_t(n));
    }
    out = std::make_shared<const ByteBuffer>(std::move(fill).finish());
    return 0;
}

}  // namespace quorvel
