#include "ImagingTestSupport.hpp"
#include "platform/imaging/MemoryBudget.hpp"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <thread>

using namespace quorvel;
using namespace quorvel::test;

TEST(Image, RowsAreYUpWhileScanlinesAreTopFirst) {
    const Image img = imageFromRows({{1, 2, 3}, {4, 5, 6}}, 1, 10, 20);
    EXPECT_EQ(img.extent(), (Rect{10, 20, 3, 2}));
    EXPECT_EQ(img.row(0)[0], 4);  // bottom row
    EXPECT_EQ(img.row(1)[2], 3);
    EXPECT_EQ(img.scanline(0)[0], 1);
    EXPECT_EQ(img.at(1, 0), 5);
}

TEST(Image, EightBitBuffersKeepTopRowFirstAndClampOnTheWayOut) {
    const std::uint8_t px[] = {0, 128, 255, /*pad*/ 9, 10, 20, 30, /*pad*/ 9};
    const Image img = Image::fromInterleaved8(px, 1, 2, 3, 4);
    EXPECT_FLOAT_EQ(img.at(0, 1, 1), 128.0f / 255.0f);  // top row is y = 1
    EXPECT_FLOAT_EQ(img.at(0, 0, 2), 30.0f / 255.0f);

    std::uint8_t back[8] = {};
    img.toInterleaved8(back, 4, 3);
    EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{0, 128, 255}));
    EXPECT_EQ(std::vector<int>(back + 4, back + 7), (std::vector<int>{10, 20, 30}));

    // Extended values are clamped only here; alpha is filled when the image has none.
    const Image wide = imageFromRows({{-0.5f, 2.0f, 0.5f / 255.0f}}, 3);
    std::uint8_t rgba[4] = {};
    wide.toInterleaved8(rgba, 4, 4);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{0, 255, 1, 255}));
    std::uint8_t grey[1];
    EXPECT_THROW(wide.toInterleaved8(grey, 1, 1), std::invalid_argument);
}

TEST(Image, SixteenBitRoundTripIsExact) {
    std::vector<std::uint16_t> px = {0, 1, 32768, 65535, 12345, 54321, 7, 8};
    const Image img = Image::fromInterleaved16(px.data(), 2, 1, 4, 16);
    std::vector<std::uint16_t> back(8);
    img.toInterleaved16(back.data(), 16, 4);
    EXPECT_EQ(back, px);
}

// Large buffers are reused by the next picture of the same size, and a forked child does
// not share them: a fork would otherwise write-protect every page, and each reused page
// would fault again when written.
TEST(Image, LargeBuffersAreReusedAndLeftOutOfForkedChildren) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the address sanitizer large pictures come from its allocator";
#endif
    constexpr int kSide = 1024;  // 4 MB of floats, the smallest pooled size
    const float* first = nullptr;
    {
        ImageBuilder b(kSide, kSide, 1);
        first = b.data();
        std::fill(b.data(), b.data() + std::ptrdiff_t(kSide) * kSide, 0.25f);
    }
    ImageBuilder reused(kSide, kSide, 1);
    ASSERT_EQ(reused.data(), first);
    std::fill(reused.data(), reused.data() + std::ptrdiff_t(kSide) * kSide, 0.5f);

    const long page = sysconf(_SC_PAGESIZE);
    void* const inside = reinterpret_cast<void*>(
        (reinterpret_cast<std::uintptr_t>(reused.data()) + std::uintptr_t(page) - 1) & ~std::uintptr_t(page - 1));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child only asks whether the buffer's pages are mapped (msync fails with ENOMEM when not).
    if (pid == 0) _exit(msync(inside, std::size_t(page), MS_ASYNC) != 0 && errno == ENOMEM ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child shares the buffer";
    EXPECT_EQ(msync(inside, std::size_t(page), MS_ASYNC), 0);

    const Image built = std::move(reused).build(0, 0);
    EXPECT_EQ(built.at(kSide - 1, kSide - 1), 0.5f);
    Image::releasePooledBuffers();  // nothing pooled is in use, so every buffer is unmapped
    ImageBuilder fresh(kSide, kSide, 1);
    fresh.data()[0] = 1.0f;
    EXPECT_EQ(fresh.data()[0], 1.0f);
}

// The periodic clear lets go only of buffers idle for a while: one given back just now is
// still there for the next picture of its size.
TEST(Image, ReleasingIdleBuffersKeepsOnesGivenBackRecently) {
    constexpr int kWidth = 1031, kHeight = 1024;  // a size no other test pools
    const float* first = nullptr;
    { first = ImageBuilder(kWidth, kHeight, 1).data(); }
    Image::releasePooledBuffers(std::chrono::hours(1));
    {
        ImageBuilder again(kWidth, kHeight, 1);
        EXPECT_EQ(again.data(), first);
    }
    Image::releasePooledBuffers();
}

TEST(MemoryBudget, GatesAndCapsRequests) {
    MemoryBudget budget(100);
    auto a = budget.acquire(60);
    EXPECT_EQ(budget.inUse(), 60u);
    EXPECT_FALSE(budget.tryAcquire(50));
    auto b = budget.tryAcquire(40);
    ASSERT_TRUE(b);
    b->release();
    EXPECT_EQ(budget.inUse(), 60u);

    // A blocked acquire proceeds once the holder's token goes away.
    std::thread waiter([&] {
        auto big = budget.acquire(1000);  // capped to the whole budget
        EXPECT_EQ(big.bytes(), 100u);
    });
    { auto gone = std::move(a); }
    waiter.join();
    EXPECT_EQ(budget.inUse(), 0u);
}
