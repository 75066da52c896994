#pragma once
// Internal: libtiff over a byte buffer, for reading (a span) and writing (a vector).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

typedef struct tiff TIFF;

namespace quorvel::codecs::detail {

// A TIFF opened over bytes for reading; the bytes must outlive it.
class TiffReadHandle {
public:
    explicit TiffReadHandle(std::span<const std::uint8_t> bytes);
    ~TiffReadHandle();
    TiffReadHandle(const TiffReadHandle&) = delete;
    TiffReadHandle& operator=(const TiffReadHandle&) = delete;
    // nullptr when libtiff refused the bytes.
    TIFF* tiff() const { return tif_; }

    struct Reader {
        std::span<const std::uint8_t> bytes;
        std::uint64_t position = 0;
    };

private:
    Reader reader_;
    TIFF* tif_ = nullptr;
};

// A TIFF written into memory; `bytes` holds the file after close().
class TiffMemoryWriter {
public:
    TiffMemoryWriter();
    ~TiffMemoryWriter();
    TiffMemoryWriter(const TiffMemoryWriter&) = delete;
    TiffMemoryWriter& operator=(const TiffMemoryWriter&) = delete;
    TIFF* tiff() const { return tif_; }
    std::vector<std::uint8_t> close();

private:
    struct Stream {
        std::vector<std::uint8_t> bytes;
        std::uint64_t position = 0;
    };
    Stream stream_;
    TIFF* tif_ = nullptr;
    friend struct TiffWriterIo;
};

// Silences libtiff's stderr messages once; errors surface as return codes.
void quietTiff();

}  // namespace quorvel::codecs::detail
