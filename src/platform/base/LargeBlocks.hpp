// Large allocations that stay mapped between uses.
//
// glibc maps every allocation above its largest mmap threshold (32 MiB) afresh and unmaps it
// on free, so a 48 MB buffer allocated once per photo faults in 12,000 fresh pages every
// time: LibRaw's sensor buffer, for one, costs most of a DNG thumbnail's page faults. This
// process's malloc, calloc and realloc hand such sizes out of a pool of address ranges
// instead; a freed block keeps its pages for the next allocation of any size that fits, and
// only a few blocks, up to a byte limit, are kept idle. Everything smaller goes to glibc.
//
// Builds with a sanitizer keep glibc's allocator (through the sanitizer's), so the pool is
// off there; QUORVEL_LARGE_BLOCKS=0 in the environment turns it off in any build, for a
// memory tool or a comparison.
#pragma once

#include <chrono>
#include <cstddef>

namespace quorvel::largeblocks {

// Allocations of this size and up, to kMaxBytes, come from the pool.
inline constexpr std::size_t kMinBytes = std::size_t(32) << 20;
inline constexpr std::size_t kMaxBytes = std::size_t(1) << 30;
// What idle blocks may keep mapped at most, in blocks and in bytes.
inline constexpr int kIdleBlocks = 16;
inline constexpr std::size_t kIdleBytes = std::size_t(512) << 20;

// Whether this process's large allocations come from the pool (after the first of them).
bool active();

// Unmaps the idle blocks nothing has taken back for at least `idleFor` (all of them for zero).
void releaseIdle(std::chrono::steady_clock::duration idleFor = {});

// What the pool has handed out and what it keeps; glibc's own statistics (mallinfo2) count
// neither.
struct Usage {
    int liveBlocks = 0;
    std::size_t liveBytes = 0;
    int idleBlocks = 0;
    std::size_t idleBytes = 0;
};
Usage usage();

}  // namespace quorvel::largeblocks
