/*
 * Lets libtiff read from and write to memory by giving it callbacks in place of a file. Each
 * callback gets a pointer to a byte buffer and a position, held inside the handle object that
 * opened the TIFF, so that object must stay at its address while the TIFF is open. Reads, writes
 * and seeks share the one position.
 */
#include "platform/codecs/detail/MemoryTiff.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quorvel::codecs::detail {
namespace {

using Reader = TiffReadHandle::Reader;

tmsize_t readerRead(thandle_t h, void* buf, tmsize_t size) {
    auto* r = static_cast<Reader*>(h);
    if (size <= 0 || r->position >= r->bytes.size()) return 0;
    // A read near the end is cut short: with 10 bytes and position 8, asking for 4 copies 2, and
    // the next read returns 0.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), r->bytes.size() - r->position);
    std::memcpy(buf, r->bytes.data() + r->position, n);
    r->position += n;
    return tmsize_t(n);
}
tmsize_t readerWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t readerSeek(thandle_t h, toff_t off, int whence) {
    auto* r = static_cast<Reader*>(h);
    std::uint64_t base = whence == SEEK_CUR ? r->position : whence == SEEK_END ? r->bytes.size() : 0;
    // The position is not clamped, so it may pass the end; reads there return 0. A negative offset
    // arrives as a huge unsigned value and wraps back: 10 plus -4 gives 6.
    r->position = base + off;
    return r->position;
}
int readerClose(thandle_t) { return 0; }
toff_t readerSize(thandle_t h) { return static_cast<Reader*>(h)->bytes.size(); }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

}  // namespace

// Kept outside the unnamed namespace because the writer's friend declaration names it, which opens
// the private Stream to these callbacks.
struct TiffWriterIo {
    using Stream = TiffMemoryWriter::Stream;
    static tmsize_t read(thandle_t h, void* buf, tmsize_t size) {
        auto* s = static_cast<Stream*>(h);
        if (size <= 0 || s->position >= s->bytes.size()) return 0;
        const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), s->bytes.size() - s->position);
        std::memcpy(buf, s->bytes.data() + s->position, n);
        s->position += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t h, void* buf, tmsize_t size) {
        auto* s = static_cast<Stream*>(h);
        if (size < 0) return -1;
        // Grows only when the write ends past the buffer: 4 bytes at position 20 of an 8-byte
        // buffer make it 24, with zeros in the gap. Earlier bytes can be overwritten in place.
        if (s->position + std::uint64_t(size) > s->bytes.size()) s->bytes.resize(s->position + std::uint64_t(size));
        std::memcpy(s->bytes.data() + s->position, buf, std::size_t(size));
        s->position += std::uint64_t(size);
        return size;
    }
    static toff_t seek(thandle_t h, toff_t off, int whence) {
        auto* s = static_cast<Stream*>(h);
        std::uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes.size() : 0;
        s->position = base + off;
        return s->position;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<Stream*>(h)->bytes.size(); }
};

void quietTiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

TiffReadHandle::TiffReadHandle(std::span<const std::uint8_t> bytes) : reader_{bytes, 0} {
    quietTiff();
    tif_ = TIFFClientOpen("memory", "rm", &reader_, readerRead, readerWrite, readerSeek, readerClose, readerSize, noMap,
                          noUnmap);
}

TiffReadHandle::~TiffReadHandle() {
    if (tif_) TIFFClose(tif_);
}

TiffMemoryWriter::TiffMemoryWriter() {
    quietTiff();
    tif_ = TIFFClientOpen("memory", "w", &stream_, TiffWriterIo::read, TiffWriterIo::write, TiffWriterIo::seek,
                          TiffWriterIo::close, TiffWriterIo::size, noMap, noUnmap);
}

TiffMemoryWriter::~TiffMemoryWriter() {
    if (tif_) TIFFClose(tif_);
}

std::vector<std::uint8_t> TiffMemoryWriter::close() {
    // Closing writes out what libtiff still holds, so it must precede the move; the null then
    // keeps the destructor from closing twice.
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
    return std::move(stream_.bytes);
}

}  // namespace quorvel::codecs::detail
