// SharedBytes: the shared original buffer compares by its bytes, and a descriptor is read
// whole into it however the file's size compares with the size the caller expected.
#include "platform/base/SharedBytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that depend on their position. The shifted term sets neighbouring 4096-byte blocks apart:
// 4096 * 131 is a multiple of 256, so without it each block would repeat the one before, and a
// block read to the wrong place could go unnoticed. With it, byte 4096 is 1 where byte 0 is 0.
Bytes pattern(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 131 + (i >> 12));
    return b;
}

// A temporary file holding `bytes`, open for reading at offset 0.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes) {
        std::string name = ::testing::TempDir() + "quorvel-shared-bytes-XXXXXX";
        // mkstemp replaces the six X in place, so the path may be stored only after this call.
        const int w = ::mkstemp(name.data());
        EXPECT_GE(w, 0);
        path_ = name;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write may take fewer bytes than offered, so the rest is offered again from where it
            // stopped.
            const ssize_t n = ::write(w, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(w);
        // A fresh descriptor starts at offset 0, whereas the one used for writing stands at the
        // end of the file.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~TempFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

TEST(SharedBytes, ComparesByBytesWhateverTheStorage) {
    const Bytes bytes = pattern(1000);
    // One buffer takes over a vector and the other copies into its own storage, so equality has to
    // come from the bytes and not from the address.
    const SharedBytes adopted = shareBytes(Bytes(bytes));
    const SharedBytes copied = copySharedBytes(bytes);
    EXPECT_NE(adopted->data(), copied->data());
    EXPECT_EQ(*adopted, *copied);
    EXPECT_EQ(*copied, bytes);
    EXPECT_EQ(copied->size(), 1000u);

    Bytes changed = bytes;
    changed[999] ^= 1;
    EXPECT_FALSE(*copySharedBytes(changed) == *adopted);
    EXPECT_FALSE(*copySharedBytes(std::span(bytes).first(999)) == *adopted) << "a prefix is not equal";

    EXPECT_TRUE(copySharedBytes({})->empty());
    EXPECT_EQ(*copySharedBytes({}), *shareBytes({}));
    EXPECT_TRUE(bytesOf(nullptr).empty());
    // bytesOf gives a view of the shared buffer, not a copy.
    EXPECT_EQ(bytesOf(copied).data(), copied->data());
}

TEST(SharedBytes, MovingABufferKeepsItsBytesInPlace) {
    for (const bool adopted : {true, false}) {
        SCOPED_TRACE(adopted ? "adopted vector" : "own allocation");
        const Bytes bytes = pattern(5000);
        ByteBuffer a = adopted ? ByteBuffer(Bytes(bytes)) : ByteBuffer::copyOf(bytes);
        // Noted before the moves: an equal address afterwards shows that neither the move
        // constructor nor the move assignment copied the bytes.
        const std::uint8_t* where = a.data();
        ByteBuffer b(std::move(a));
        EXPECT_EQ(b.data(), where);
        EXPECT_TRUE(a.empty());
        ByteBuffer c;
        c = std::move(b);
        EXPECT_EQ(c.data(), where);
        EXPECT_EQ(c, bytes);
    }
}

TEST(SharedBytes, ReadsTheWholeFileWhateverSizeWasExpected) {
    constexpr std::size_t kLarge = (std::size_t(5) << 20) + 3;  // past the huge-page threshold
    // expected is only a hint for the first buffer: too small, and the read must go on past it;
    // too large, and the result must be cut to what the file held.
    struct Case {
        const char* name;
        std::size_t actual;
        std::size_t expected;
    } cases[] = {
        {"empty", 0, 0},
        {"as expected", 1000, 1000},
        {"grew since fstat", 1000, 10},
        {"grew from nothing", 70000, 0},
        {"shrank since fstat", 10, 1000},
        {"large, as expected", kLarge, kLarge},
        {"large, grew past the buffer", kLarge, std::size_t(1) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = pattern(c.actual);
        const TempFile file(bytes);
        SharedBytes read;
        // Zero means success; a failure gives the errno value.
        ASSERT_EQ(readSharedBytes(file.fd(), c.expected, read), 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), c.actual);
        EXPECT_EQ(*read, bytes);
    }
}

// A batch of originals of one camera reads into the memory the previous ones gave up, not
// into fresh pages; a much smaller file does not pin a large buffer.
TEST(SharedBytes, AGivenUpLargeBufferServesTheNextReadOfAboutItsSize) {
    constexpr std::size_t kSize = std::size_t(16) << 20;
    const Bytes first = pattern(kSize);
    // A little shorter and in reverse order, so bytes left over from the first file could not pass
    // for the second one's.
    Bytes second = pattern(kSize - 1000);
    std::reverse(second.begin(), second.end());
    SharedBytes read;
    {
        const TempFile file(first);
        ASSERT_EQ(readSharedBytes(file.fd(), kSize, read), 0);
    }
    // Kept only to compare addresses; the buffer it points to is given up on the next line.
    const std::uint8_t* where = read->data();
    // Drops the last reference, without which the buffer would still be in use and could not serve
    // another read.
    read.reset();
    {
        const TempFile file(pattern(kSize / 2 + 7));
        // About 8 MiB while a 16 MiB buffer lies idle: taking it would tie up twice the memory
        // needed.
        ASSERT_EQ(readSharedBytes(file.fd(), kSize / 2 + 7, read), 0);
        EXPECT_NE(read->data(), where) << "half the size takes a buffer of its own";
        EXPECT_EQ(*read, pattern(kSize / 2 + 7));
    }
    {
        const TempFile file(second);
        // The half-size buffer is still held by read during this call, and the idle large one is
        // just 1000 bytes bigger than asked for, so it must be chosen.
        ASSERT_EQ(readSharedBytes(file.fd(), second.size(), read), 0);
        EXPECT_EQ(read->data(), where);
        EXPECT_EQ(*read, second);
    }
}

TEST(SharedBytes, AFailedReadReportsItsErrorAndLeavesTheResultAlone) {
    // A directory can be opened for reading, but read on it fails with EISDIR, which gives a
    // dependable error after a valid open.
    const int directory = ::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    SharedBytes read = copySharedBytes(pattern(3));
    EXPECT_EQ(readSharedBytes(directory, 100, read), EISDIR);
    // The three bytes held before the call must survive, so a caller may keep using its old buffer
    // after an error.
    EXPECT_EQ(*read, pattern(3));
    ::close(directory);
}

}  // namespace
}  // namespace quorvel
