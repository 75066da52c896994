// PhotoCullingScorer: decoding an original for culling (RAW and processed paths).
#include "intelligence/PhotoCullingScorer.hpp"

#include "platform/base/SharedBytes.hpp"
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <span>
#include <vector>

namespace quorvel {
namespace {

using Unreadable = PhotoCullingScorer::ScoringError;

// O_NONBLOCK keeps open() from hanging on a FIFO without a writer; the S_ISREG test then rejects
// anything but a regular file.
SharedBytes readOriginal(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Unreadable(Unreadable::Kind::unreadable);
    struct stat st {};
    SharedBytes bytes;
    // The order matters: st is read only after fstat succeeds, and bytes is dereferenced below
    // only when the read succeeded too.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readSharedBytes(fd, std::size_t(st.st_size), bytes) == 0;
    ::close(fd);
    if (!ok || bytes->empty()) throw Unreadable(Unreadable::Kind::unreadable);
    return bytes;
}

// High-quality (area) downsampling to a long side of exactly `size`; never enlarged.
Image downsampled(const Image& image, int size) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= size) return image;
    const double s = double(size) / longer;
    // The longer side is set to size directly, so rounding cannot miss it. With size 1600,
    // 6000x4000 gives 1600x1067; for 10000x2 the height would round to 0 and is raised to 1.
    const int w = image.width() >= image.height() ? size : std::max(1, int(std::lround(image.width() * s)));
    const int h = image.height() > image.width() ? size : std::max(1, int(std::lround(image.height() * s)));
    return imaging::resize(image, w, h, imaging::ScaleQuality::area);
}

// The picture as an 8-bit sRGB bitmap (3 channels, clamped to 0...1), read back into the
// linear working space: what the face detector and the sharpness measure see.
Image quantised(const Image& image) {
    const Image encoded = imaging::srgbEncoded(image);
    const int w = encoded.width(), h = encoded.height();
    std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h) * 3);
    encoded.toInterleaved8(bytes.data(), std::size_t(w) * 3, 3);
    // An 8-bit channel has just 256 values, so they are decoded once, on first use, and then
    // looked up for each sample.
    static const std::array<float, 256> linear = [] {
        std::array<float, 256> table{};
        for (std::size_t k = 0; k < table.size(); ++k) table[k] = float(imaging::color::srgbDecode(double(k) / 255.0));
        return table;
    }();
    ImageBuilder b(w, h, 3);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* s = bytes.data() + std::size_t(r) * std::size_t(w) * 3;
        float* d = b.scanline(r);
        for (std::size_t i = 0; i < std::size_t(w) * 3; ++i) d[i] = linear[s[i]];
    }
    return std::move(b).build(0, 0);
}

// All settings must be in place before outputImage(), which renders with them.
Image decodeRaw(const SharedBytes& bytes, ImageType type, RawDecoder& rawDecoder) {
    std::unique_ptr<RawFilter> filter = rawDecoder.makeFilter(bytes, type);
    if (!filter) throw Unreadable(Unreadable::Kind::unreadable);
    // Without a value the filter keeps the decoder version it came with.
    if (auto version = PhotoCullingScorer::decoderVersion(filter->supportedDecoderVersions(), type))
        filter->settings.decoderVersion = *version;
    // Half-size demosaicing is far cheaper and still leaves enough pixels for 1600 px.
    const PixelSize native = filter->nativeSize();
    // Integer halves are compared: with a kDecodeSize of 1600, a long side of 6000 gives 3000 and
    // is halved, while 3000 gives 1500 and is decoded in full.
    filter->settings.scaleFactor = std::max(native.width, native.height) / 2 >= PhotoCullingScorer::kDecodeSize ? 0.5 : 1.0;
    filter->settings.extendedDynamicRangeAmount = 0;
    // Sharpening or added detail would change the edge contrast that the sharpness measure works
    // on.
    filter->settings.sharpnessAmount = 0;
    filter->settings.detailAmount = 0;
    return filter->outputImage();
}

// The dimensions are read first because the scale depends on them. Orientation does not affect
// that choice, as only the longer side counts.
Image decodeProcessed(std::span<const std::uint8_t> bytes, ImageType type) {
    const ImageProperties properties = readImageProperties(bytes);
    DecodeOptions options;
    options.applyOrientation = true;
    options.scaleDenominator = PhotoCullingScorer::jpegScaleDenominator(type, properties.pixelWidth, properties.pixelHeight);
    return decodeImage(bytes, options);
}

}  // namespace

// Picks "8" only when the list ends in "9" and also holds "8": {"7", "8", "9"} gives "8", while
// {"8"} or {"9"} gives nothing. DNG files never get an override.
std::optional<std::string> PhotoCullingScorer::decoderVersion(const std::vector<std::string>& supported, ImageType type) {
    if (type == ImageType::dng || supported.empty() || supported.back() != "9") return std::nullopt;
    if (std::find(supported.begin(), supported.end(), "8") == supported.end()) return std::nullopt;
    return std::string("8");
}

// Tries the strongest reduction first and takes the first that still reaches kDecodeSize. If that
// is 1600, a long side of 6000 gives 750, 1500 and 3000, so 2 is returned; 12793 gives 1600 at 8
// because of the rounding up. The result is never too small unless the original already was.
int PhotoCullingScorer::jpegScaleDenominator(ImageType type, int width, int height) {
    if (type != ImageType::jpeg) return 1;
    const int longer = std::max(width, height);
    for (int n : {8, 4, 2})
        if ((longer + n - 1) / n >= kDecodeSize) return n;  // libjpeg rounds scaled sizes up
    return 1;
}

// Codec errors, unknown types and empty pictures all surface as the same unreadable error, so
// callers need not know about CodecError.
Image PhotoCullingScorer::decodeOriginal(const std::filesystem::path& path, RawDecoder& rawDecoder) {
    const SharedBytes bytes = readOriginal(path);
    const ImageType type = probeImageType(bytesOf(bytes), path.extension().string());
    if (type == ImageType::unknown) throw ScoringError(ScoringError::Kind::unreadable);
    Image decoded;
    try {
        decoded = isRawType(type) ? decodeRaw(bytes, type, rawDecoder) : decodeProcessed(bytesOf(bytes), type);
    } catch (const CodecError&) {
        throw ScoringError(ScoringError::Kind::unreadable);
    }
    if (decoded.isEmpty()) throw ScoringError(ScoringError::Kind::unreadable);
    // Scaling comes before quantising, so the area average is taken over the decoder's own values
    // and the 8-bit rounding happens once, on the final pixels.
    return quantised(downsampled(decoded, kDecodeSize));
}

}  // namespace quorvel
