#include "platform/base/LargeBlocks.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel {
namespace {

using largeblocks::kMinBytes;

constexpr std::size_t kMB = std::size_t(1) << 20;

// Keeps the optimiser from pairing away a malloc with its free, or a store with the free after it.
void* escape(void* p) {
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

std::size_t residentPages(const void* p, std::size_t bytes) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(p), bytes, in.data()) != 0) return 0;
    std::size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

class LargeBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        std::free(escape(std::malloc(kMinBytes)));  // the pool starts with its first block
        if (!largeblocks::active()) GTEST_SKIP() << "the large-block pool is off in this build";
        largeblocks::releaseIdle();
    }
    void TearDown() override { largeblocks::releaseIdle(); }
};

TEST_F(LargeBlocks, AFreedBlockIsHandedOutAgainWithItsPages) {
    const std::size_t n = 48 * kMB;
    auto* first = static_cast<unsigned char*>(escape(std::malloc(n)));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xab, n);
    std::free(escape(first));
    EXPECT_EQ(largeblocks::usage().idleBlocks, 1);

    // A slightly smaller request takes the same block; its pages are still there.
    auto* second = static_cast<unsigned char*>(escape(std::malloc(n - 3 * kMB)));
    EXPECT_EQ(second, first);
    EXPECT_EQ(residentPages(second, n - 3 * kMB), (n - 3 * kMB) / std::size_t(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(malloc_usable_size(second), n - 3 * kMB);
    std::free(second);

    // calloc of a reused block reads zero all the way.
    auto* zeroed = static_cast<unsigned char*>(escape(std::calloc(n / 8, 8)));
    ASSERT_NE(zeroed, nullptr);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < n; i += 4093) nonZero += zeroed[i] != 0;
    EXPECT_EQ(nonZero, 0U);
    EXPECT_EQ(zeroed[n - 1], 0);
    std::free(zeroed);
}

TEST_F(LargeBlocks, OnlyPoolSizesComeFromThePool) {
    struct Case {
        std::size_t bytes;
        bool pooled;
    };
    for (const Case c : {Case{kMinBytes - 1, false}, Case{kMinBytes, true}, Case{largeblocks::kMaxBytes + 1, false}}) {
        SCOPED_TRACE(c.bytes);
        const largeblocks::Usage before = largeblocks::usage();
        void* p = escape(std::malloc(c.bytes));
        ASSERT_NE(p, nullptr);
        const largeblocks::Usage after = largeblocks::usage();
        EXPECT_EQ(after.liveBlocks - before.liveBlocks, c.pooled ? 1 : 0);
        EXPECT_EQ(after.liveBytes - before.liveBytes, c.pooled ? c.bytes : 0U);
        std::free(p);
    }
}

TEST_F(LargeBlocks, ReallocKeepsTheContentWhereverTheBlockGoes) {
    auto* p = static_cast<unsigned char*>(escape(std::malloc(40 * kMB)));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < 40 * kMB; i += 4096) p[i] = static_cast<unsigned char>(i >> 12);

    // Growing stays in place; the new tail is writable.
    auto* grown = static_cast<unsigned char*>(escape(std::realloc(p, 100 * kMB)));
    ASSERT_EQ(grown, p);
    grown[100 * kMB - 1] = 7;
    // Shrinking below pool sizes moves the start of it to glibc.
    auto* small = static_cast<unsigned char*>(escape(std::realloc(grown, 1 * kMB)));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(largeblocks::usage().liveBlocks, 0);
    for (std::size_t i = 0; i < 1 * kMB; i += 4096) ASSERT_EQ(small[i], static_cast<unsigned char>(i >> 12)) << i;
    // And back up into the pool: glibc keeps its own block (it can move it without a copy).
    auto* large = static_cast<unsigned char*>(escape(std::realloc(small, 64 * kMB)));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large[4096], 1);
    std::free(large);
}

TEST_F(LargeBlocks, IdleBlocksStayWithinTheLimitsAndGoWhenAskedTo) {
    std::vector<void*> blocks;
    for (int i = 0; i < largeblocks::kIdleBlocks + 4; ++i) blocks.push_back(escape(std::malloc(kMinBytes)));
    for (void* p : blocks) std::free(p);
    const largeblocks::Usage kept = largeblocks::usage();
    EXPECT_EQ(kept.liveBlocks, 0);
    EXPECT_LE(kept.idleBlocks, largeblocks::kIdleBlocks);
    EXPECT_LE(kept.idleBytes, largeblocks::kIdleBytes);
    EXPECT_GT(kept.idleBlocks, 0);

    // Blocks freed just now are not yet idle for a minute; all go on a full release.
    largeblocks::releaseIdle(std::chrono::minutes(1));
    EXPECT_EQ(largeblocks::usage().idleBlocks, kept.idleBlocks);
    largeblocks::releaseIdle();
    EXPECT_EQ(largeblocks::usage().idleBlocks, 0);
    EXPECT_EQ(largeblocks::usage().idleBytes, 0U);
}

TEST_F(LargeBlocks, AForkedChildAllocatesAfterTheParentsIdleBlocksAreLeftOut) {
    void* idle = escape(std::malloc(48 * kMB));
    std::memset(idle, 1, 48 * kMB);
    escape(idle);
    void* live = escape(std::malloc(48 * kMB));
    std::memset(live, 2, 48 * kMB);
    std::free(idle);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The live block came along; the idle one did not, and the pool hands out fresh ones.
        auto* mine = static_cast<unsigned char*>(escape(std::malloc(48 * kMB)));
        std::memset(mine, 3, 48 * kMB);
        const bool ok = static_cast<unsigned char*>(live)[48 * kMB - 1] == 2 && mine[0] == 3 &&
                        largeblocks::usage().liveBlocks == 2;
        std::free(mine);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::free(live);
}

}  // namespace
}  // namespace quorvel
