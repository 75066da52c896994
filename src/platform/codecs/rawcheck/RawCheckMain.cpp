// quorvel-raw-check: opens bytes with LibRaw's header parser in a process of its own, so that
// a parser crash ends this small program instead of the photo library. See
// detail/RawCheckProtocol.hpp for how it is called.
#include "platform/codecs/detail/RawCheckProtocol.hpp"

#include <libraw/libraw.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace quorvel::codecs::detail;

// LibRaw's own buffer stream over a buffer of the file's size that is filled from the starter
// in blocks as the parse reaches them: every call first makes sure the bytes it may read are
// there, then goes to the buffer stream, so the parse sees what open_buffer on the whole file
// would see, call for call.
class FetchingStream final : public LibRaw_abstract_datastream {
public:
    FetchingStream(std::uint8_t* buffer, std::size_t size)
        : buffer_(buffer), size_(size), fetched_((size + kBlock - 1) / kBlock, false), inner_(buffer, size) {}

    int valid() override { return inner_.valid(); }
    int read(void* into, size_t size, size_t count) override {
        const std::size_t bytes = count != 0 && size > SIZE_MAX / count ? SIZE_MAX : size * count;
        need(bytes);
        return inner_.read(into, size, count);
    }
    int seek(INT64 offset, int whence) override { return inner_.seek(offset, whence); }
    INT64 tell() override { return inner_.tell(); }
    INT64 size() override { return inner_.size(); }
    int get_char() override {
        need(1);
        return inner_.get_char();
    }
    char* gets(char* into, int size) override {
        need(size > 0 ? static_cast<std::size_t>(size) : 0);
        return inner_.gets(into, size);
    }
    // sscanf reads up to a terminating byte it cannot know in advance: everything to the end.
    int scanf_one(const char* format, void* value) override {
        need(SIZE_MAX);
        return inner_.scanf_one(format, value);
    }
    int eof() override { return inner_.eof(); }
    // Both hand the whole buffer to another decoder.
    void* make_jas_stream() override {
        fetch(0, size_);
        return inner_.make_jas_stream();
    }
    int jpeg_src(void* jpegData) override {
        fetch(0, size_);
        return inner_.jpeg_src(jpegData);
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;

    // The `bytes` bytes from the current position on, as far as the buffer goes.
    void need(std::size_t bytes) {
        const INT64 at = inner_.tell();
        if (at < 0 || static_cast<std::uint64_t>(at) >= size_) return;
        const auto from = static_cast<std::size_t>(at);
        fetch(from, bytes > size_ - from ? size_ : from + bytes);
    }

    // Makes [from, to) present, asking for each run of missing blocks at once. A failed
    // fetch ends the check: the parse must not go on over bytes that are not the file's.
    void fetch(std::size_t from, std::size_t to) {
        std::size_t block = from / kBlock;
        const std::size_t end = (to + kBlock - 1) / kBlock;
        while (block < end) {
            if (fetched_[block]) {
                ++block;
                continue;
            }
            std::size_t last = block;
            while (last < end && !fetched_[last]) ++last;
            const std::size_t offset = block * kBlock;
            const std::size_t length = std::min(last * kBlock, size_) - offset;
            if (!fetchRawCheckBytes(offset, length, buffer_ + offset)) _exit(kRawCheckNotRun);
            for (std::size_t b = block; b < last; ++b) fetched_[b] = true;
            block = last;
        }
    }

    std::uint8_t* buffer_;
    std::size_t size_;
    std::vector<bool> fetched_;
    LibRaw_buffer_datastream inner_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) _exit(kRawCheckNotRun);
    // A stuck parse (a loop on damaged structures) ends by the alarm's default action, which
    // the starter reads as "did not finish".
    const unsigned long seconds = std::strtoul(argv[1], nullptr, 10);
    alarm(static_cast<unsigned>(seconds > 0 && seconds < 3600 ? seconds : 10));
    char* end = nullptr;
    const unsigned long long size = std::strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') _exit(kRawCheckNotRun);
    if (size == 0) _exit(kRawCheckRefused);  // LibRaw refuses an empty buffer
    // Untouched pages of an anonymous map cost nothing; only fetched blocks are faulted in.
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) _exit(kRawCheckNotRun);
    FetchingStream stream(static_cast<std::uint8_t*>(mapped), size);
    LibRaw raw(LIBRAW_OPTIONS_NONE);
    const bool opened = raw.open_datastream(&stream) == LIBRAW_SUCCESS;
    // _exit: no destructors or exit handlers (a leak checker's report in a sanitizer build
    // would turn an open into a failure, and LibRaw must not free the stream it was lent).
    _exit(opened ? kRawCheckOpened : kRawCheckRefused);
}
