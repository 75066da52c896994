// The pool behind large allocations, and the malloc family that routes them to it.
#include "platform/base/LargeBlocks.hpp"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_LARGE_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORVEL_LARGE_BLOCK_POOL 0
#endif
#endif
#ifndef QUORVEL_LARGE_BLOCK_POOL
#define QUORVEL_LARGE_BLOCK_POOL 1
#endif

// Every program links this file through this symbol (see platform/base/CMakeLists.txt): its
// malloc family would otherwise be left out of programs that name nothing else in it.
extern "C" void quorvel_large_blocks_linked() {}

namespace quorvel::largeblocks {
namespace {

#if QUORVEL_LARGE_BLOCK_POOL

// One address range is reserved up front and cut into slots of kMaxBytes, so that free()
// tells a pool block from glibc's by its address alone, without touching memory.
constexpr int kSlots = 64;
constexpr std::size_t kRangeBytes = std::size_t(kSlots) * kMaxBytes;

enum State : std::uint8_t { kEmpty, kLive, kIdle };

struct Slot {
    State state;
    std::size_t mapped;       // bytes readable and writable from the slot's start
    std::int64_t idleSince;  // CLOCK_MONOTONIC, ns
};

// Constant-initialised: malloc runs before any constructor and after every destructor.
struct Pool {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    std::atomic<char*> base{nullptr};
    std::size_t page = 4096;
    Slot slots[kSlots]{};
    int live = 0;
    int idle = 0;
    std::size_t idleBytes = 0;
};
constinit Pool pool;
pthread_once_t reserveOnce = PTHREAD_ONCE_INIT;

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

char* slotAt(int i) { return pool.base.load(std::memory_order_relaxed) + std::size_t(i) * kMaxBytes; }

[[noreturn]] void corrupt(const char* what) {
    // No allocation here: the heap may be what is broken.
    const ssize_t ignored = write(2, what, std::strlen(what));
    (void)ignored;
    std::abort();
}

struct Locked {
    Locked() { pthread_mutex_lock(&pool.mutex); }
    ~Locked() { pthread_mutex_unlock(&pool.mutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Gives a slot's pages back and leaves its range reserved.
void unmapSlot(int i) {
    Slot& s = pool.slots[i];
    char* at = slotAt(i);
    madvise(at, s.mapped, MADV_DONTNEED);
    mprotect(at, s.mapped, PROT_NONE);
    madvise(at, s.mapped, MADV_DOFORK);
    s = Slot{};
}

void dropIdle(int i) {
    pool.idle -= 1;
    pool.idleBytes -= pool.slots[i].mapped;
    unmapSlot(i);
}

void keepWithinLimits() {
    while (pool.idle > kIdleBlocks || pool.idleBytes > kIdleBytes) {
        int oldest = -1;
        for (int i = 0; i < kSlots; ++i)
            if (pool.slots[i].state == kIdle && (oldest < 0 || pool.slots[i].idleSince < pool.slots[oldest].idleSince))
                oldest = i;
        dropIdle(oldest);
    }
}

// A forked child does not have the idle blocks (they are left out of it, so that a fork does
// not write-protect pages the parent is about to reuse): it reserves their ranges again.
void lockForFork() { pthread_mutex_lock(&pool.mutex); }
void unlockInParent() { pthread_mutex_unlock(&pool.mutex); }
void unlockInChild() {
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = pool.slots[i];
        if (s.state != kIdle) continue;
        mmap(slotAt(i), s.mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
        s = Slot{};
    }
    pool.idle = 0;
    pool.idleBytes = 0;
    pthread_mutex_unlock(&pool.mutex);
}

void reserve() {
    const char* setting = std::getenv("QUORVEL_LARGE_BLOCKS");
    if (setting && std::strcmp(setting, "0") == 0) return;
    pool.page = std::size_t(sysconf(_SC_PAGESIZE));
    void* range = mmap(nullptr, kRangeBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return;
    pthread_atfork(lockForFork, unlockInParent, unlockInChild);
    pool.base.store(static_cast<char*>(range), std::memory_order_release);
}

bool reserved() {
    pthread_once(&reserveOnce, reserve);
    return pool.base.load(std::memory_order_acquire) != nullptr;
}

bool inPool(const void* p) {
    const char* base = pool.base.load(std::memory_order_relaxed);
    return base && std::uintptr_t(p) - std::uintptr_t(base) < kRangeBytes;
}

int slotOf(void* p) {
    const std::size_t offset = std::uintptr_t(p) - std::uintptr_t(pool.base.load(std::memory_order_relaxed));
    if (offset % kMaxBytes != 0) corrupt("free(): pointer inside a large block\n");
    return int(offset / kMaxBytes);
}

std::size_t pages(std::size_t n) { return (n + pool.page - 1) / pool.page * pool.page; }

// Makes slot i exactly `bytes` long; false (and nothing changed) when the pages can't be had.
bool resize(int i, std::size_t bytes) {
    Slot& s = pool.slots[i];
    char* at = slotAt(i);
    if (bytes > s.mapped) {
        if (mprotect(at + s.mapped, bytes - s.mapped, PROT_READ | PROT_WRITE) != 0) return false;
    } else if (bytes < s.mapped) {
        madvise(at + bytes, s.mapped - bytes, MADV_DONTNEED);
        mprotect(at + bytes, s.mapped - bytes, PROT_NONE);
    }
    s.mapped = bytes;
    return true;
}

// A block of `n` bytes; `*used` is how much of it held earlier data (fresh pages read zero).
void* take(std::size_t n, std::size_t* used) {
    if (!reserved()) return nullptr;
    const std::size_t bytes = pages(n);
    Locked lock;
    // The idle block closest in size: the least to fault in or give back.
    int pick = -1;
    std::size_t bestGap = SIZE_MAX;
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = pool.slots[i];
        if (s.state != kIdle) continue;
        const std::size_t gap = s.mapped > bytes ? s.mapped - bytes : bytes - s.mapped;
        if (gap < bestGap) bestGap = gap, pick = i;
    }
    if (pick >= 0) {
        Slot& s = pool.slots[pick];
        const std::size_t before = s.mapped;
        madvise(slotAt(pick), s.mapped, MADV_DOFORK);
        if (!resize(pick, bytes)) {
            madvise(slotAt(pick), s.mapped, MADV_DONTFORK);
            return nullptr;
        }
        pool.idle -= 1;
        pool.idleBytes -= before;
        s.state = kLive;
        pool.live += 1;
        *used = before < bytes ? before : bytes;
        return slotAt(pick);
    }
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = pool.slots[i];
        if (s.state != kEmpty) continue;
        if (!resize(i, bytes)) return nullptr;
        s.state = kLive;
        pool.live += 1;
        *used = 0;
        return slotAt(i);
    }
    return nullptr;
}

void give(void* p) {
    const int i = slotOf(p);
    Locked lock;
    Slot& s = pool.slots[i];
    if (s.state != kLive) corrupt("free(): large block freed twice\n");
    s.state = kIdle;
    s.idleSince = nowNs();
    madvise(p, s.mapped, MADV_DONTFORK);
    pool.live -= 1;
    pool.idle += 1;
    pool.idleBytes += s.mapped;
    keepWithinLimits();
}

std::size_t mappedSize(void* p) {
    const int i = slotOf(p);
    Locked lock;
    return pool.slots[i].mapped;
}

// Grows or shrinks a live block where it is; false when its pages can't be had.
bool resizeLive(void* p, std::size_t n) {
    const int i = slotOf(p);
    Locked lock;
    return resize(i, pages(n));
}

bool poolSize(std::size_t n) { return n >= kMinBytes && n <= kMaxBytes; }

#endif  // QUORVEL_LARGE_BLOCK_POOL

}  // namespace

#if QUORVEL_LARGE_BLOCK_POOL

bool active() { return pool.base.load(std::memory_order_acquire) != nullptr; }

void releaseIdle(std::chrono::steady_clock::duration idleFor) {
    if (!active()) return;
    const std::int64_t before = nowNs() - std::chrono::duration_cast<std::chrono::nanoseconds>(idleFor).count();
    Locked lock;
    for (int i = 0; i < kSlots; ++i)
        if (pool.slots[i].state == kIdle && (idleFor.count() <= 0 || pool.slots[i].idleSince <= before)) dropIdle(i);
}

Usage usage() {
    if (!active()) return {};
    Locked lock;
    Usage u{pool.live, 0, pool.idle, pool.idleBytes};
    for (const Slot& s : pool.slots)
        if (s.state == kLive) u.liveBytes += s.mapped;
    return u;
}

#else

bool active() { return false; }
void releaseIdle(std::chrono::steady_clock::duration) {}
Usage usage() { return {}; }

#endif

}  // namespace quorvel::largeblocks

#if QUORVEL_LARGE_BLOCK_POOL

// glibc's allocator, which serves everything else: these are its own exported entry points.
extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void __libc_free(void*) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
}

namespace lb = quorvel::largeblocks;

extern "C" {

void* malloc(std::size_t n) noexcept {
    if (lb::poolSize(n)) {
        std::size_t used = 0;
        if (void* p = lb::take(n, &used)) return p;
    }
    return __libc_malloc(n);
}

void free(void* p) noexcept {
    if (lb::inPool(p))
        lb::give(p);
    else
        __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t n = 0;
    if (__builtin_mul_overflow(count, size, &n)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (lb::poolSize(n)) {
        std::size_t used = 0;
        if (void* p = lb::take(n, &used)) {
            std::memset(p, 0, used);
            return p;
        }
    }
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t n) noexcept {
    // A glibc block that grows into pool sizes stays with glibc: mremap moves it without a copy.
    if (!lb::inPool(p)) return __libc_realloc(p, n);
    if (n == 0) {
        lb::give(p);
        return nullptr;
    }
    if (lb::poolSize(n) && lb::resizeLive(p, n)) return p;
    void* moved = malloc(n);
    if (!moved) return nullptr;  // the old block stays the caller's
    const std::size_t old = lb::mappedSize(p);
    std::memcpy(moved, p, old < n ? old : n);
    lb::give(p);
    return moved;
}

void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    std::size_t n = 0;
    if (__builtin_mul_overflow(count, size, &n)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, n);
}

std::size_t malloc_usable_size(void* p) noexcept {
    if (lb::inPool(p)) return lb::mappedSize(p);
    using UsableSize = std::size_t (*)(void*);
    static std::atomic<UsableSize> glibc{nullptr};
    UsableSize f = glibc.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<UsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
        glibc.store(f, std::memory_order_release);
    }
    return f ? f(p) : 0;
}

}  // extern "C"

#endif  // QUORVEL_LARGE_BLOCK_POOL
