// The SHA-256 of a file: known answers, chunked reads through the read seam, and errors.
#include "link/Sha256OfFile.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Puts known bytes into a temporary file and checks what sha256OfFile returns or throws. Both
// tests pass in their own read function, which sees each descriptor and buffer: one counts the
// requests, the other fails on purpose. Opening the stream truncates, so a path can be written
// again for the next case.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Counts the reads that returned bytes, the largest request, and reads normally.
struct CountingReader {
    int chunks = 0;
    int calls = 0;
    std::size_t largestRequest = 0;
    FileChunkReader reader() {
        // The lambda captures this, so the counter object must outlive the reader made from it.
        return [this](int fd, std::span<std::uint8_t> buffer) {
            ++calls;
            largestRequest = std::max(largestRequest, buffer.size());
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            // The read that returns 0 at end of file raises calls but not chunks, so an empty file
            // has 0 chunks.
            if (got > 0) ++chunks;
            return got;
        };
    }
};

TEST(Sha256OfFileTest, KnownAnswersReadInMebibyteChunks) {
    testing::TempFolder folder;
    std::string pattern(1'048'577, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 131 + 7);
    const struct {
        const char* label;
        std::string bytes;
        std::string sha256;
        int chunks;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 1},
        {"1 MiB + 1", pattern, "5420b23d4fac850c1a38533d9427e301c0d1c398712bf0bac05a0d99163cd42a", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path path = folder.path() / "original";
        writeFile(path, c.bytes);
        CountingReader counting;
        const FileSha256 hash = sha256OfFile(path, counting.reader());
        EXPECT_EQ(hash.sha256, c.sha256);
        EXPECT_EQ(hash.byteCount, static_cast<std::int64_t>(c.bytes.size()));
        // 1,048,577 bytes come as one read of 1,048,576 and one of a single byte, hence 2.
        EXPECT_EQ(counting.chunks, c.chunks);
        // The full mebibyte is requested whatever the file size, even for the empty file.
        EXPECT_EQ(counting.largestRequest, std::size_t{1} << 20);
        EXPECT_EQ(sha256OfFile(path).sha256, c.sha256);
    }
}

TEST(Sha256OfFileTest, OpenAndReadErrorsAreThrownAfterTheFileIsClosed) {
    testing::TempFolder folder;
    EXPECT_THROW(sha256OfFile(folder.path() / "missing"), std::filesystem::filesystem_error);

    const std::filesystem::path path = folder.path() / "original";
    // Three million bytes exceed two chunks (2,097,152), so the second read falls in the middle of
    // the file.
    writeFile(path, std::string(3'000'000, 'x'));
    int descriptor = -1;
    int calls = 0;
    // The return type is spelled out because -1 is an int and read gives ssize_t, which deduction
    // would reject.
    auto failingSecondRead = [&](int fd, std::span<std::uint8_t> buffer) -> ssize_t {
        descriptor = fd;
        if (++calls == 2) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, buffer.data(), buffer.size());
    };
    try {
        sha256OfFile(path, failingSecondRead);
        ADD_FAILURE() << "no error";
    } catch (const std::filesystem::filesystem_error& e) {
        // The errno left by the failed read must arrive in the exception, along with the path.
        EXPECT_EQ(e.code().value(), EIO);
        EXPECT_EQ(e.path1(), path);
    }
    // Exactly two calls means that the failed read was not tried again.
    EXPECT_EQ(calls, 2);
    // The descriptor was closed before the error left (it may be reused, so no close here).
    errno = 0;
    // F_GETFD fails with EBADF on a descriptor that is not open, and errno was cleared just
    // before, so the value comes from this call.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace quorvel
