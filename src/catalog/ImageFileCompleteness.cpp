#include "catalog/ImageFileCompleteness.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace quorvel {
namespace {

using Span = std::span<const std::uint8_t>;

std::uint32_t be32(Span b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool jpegComplete(Span b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos < b.size()) {
        if (b[pos] != 0xFF) return false;
        while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= b.size()) return false;
        const std::uint8_t marker = b[pos++];
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (pos + 2 > b.size()) return false;
        const std::size_t length = std::size_t(b[pos]) << 8 | b[pos + 1];
        if (length < 2 || pos + length > b.size()) return false;
        pos += length;
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to the next marker other than a stuffed 0xFF00 or a restart.
        for (;;) {
            const auto* next = static_cast<const std::uint8_t*>(std::memchr(b.data() + pos, 0xFF, b.size() - pos));
            if (!next) return false;
            pos = std::size_t(next - b.data());
            if (pos + 1 >= b.size()) return false;
            const std::uint8_t after = b[pos + 1];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                pos += 2;
                continue;
            }
            break;
        }
    }
    return false;
}

bool pngComplete(Span b) {
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const std::uint64_t length = be32(b, pos);
        const bool end = std::memcmp(b.data() + pos + 4, "IEND", 4) == 0;
        if (pos + 12 + length > b.size()) return false;
        if (end) return true;
        pos += 12 + std::size_t(length);
    }
    return false;
}

bool webpComplete(Span b) {
    if (b.size() < 12) return false;
    const std::uint64_t length = std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24;
    return 8 + length <= b.size();
}

bool isoMediaComplete(Span b) {
    std::size_t pos = 0;
    int boxes = 0;
    while (pos < b.size()) {
        if (pos + 8 > b.size()) return false;
        std::uint64_t size = be32(b, pos);
        if (size == 0) return boxes > 0;  // the last box runs to the end of the file
        if (size == 1) {
            if (pos + 16 > b.size()) return false;
            size = std::uint64_t(be32(b, pos + 8)) << 32 | be32(b, pos + 12);
            if (size < 16) return false;
        } else if (size < 8) {
            return false;
        }
        if (size > b.size() - pos) return false;
        pos += std::size_t(size);
        ++boxes;
    }
    return boxes > 0;
}

bool isIsoMedia(Span b) { return b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0; }

// Classic TIFF only; BigTIFF files are not checked.
class TiffWalker {
public:
    explicit TiffWalker(Span b) : b_(b), little_(b[0] == 'I') {}

    bool complete() {
        if (b_.size() < 8) return false;
        if (u16(2) != 42) return true;
        pending_.push_back(u32(4));
        while (!pending_.empty()) {
            const std::uint64_t ifd = pending_.back();
            pending_.pop_back();
            if (ifd == 0 || !visited_.insert(ifd).second) continue;
            if (visited_.size() > kMaxDirectories) return true;  // enough checked; stop on loops and floods
            if (!directoryComplete(ifd)) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kMaxDirectories = 64;
    static constexpr std::uint32_t kMaxValues = 1u << 20;

    std::uint16_t u16(std::uint64_t at) const {
        return little_ ? std::uint16_t(b_[at] | b_[at + 1] << 8) : std::uint16_t(b_[at] << 8 | b_[at + 1]);
    }
    std::uint32_t u32(std::uint64_t at) const {
        return little_ ? std::uint32_t(b_[at]) | std::uint32_t(b_[at + 1]) << 8 | std::uint32_t(b_[at + 2]) << 16 | std::uint32_t(b_[at + 3]) << 24
                       : be32(b_, at);
    }

    // The values of a SHORT, LONG or IFD entry; nothing (and `ok` false) when they lie
    // outside the file.
    std::vector<std::uint64_t> values(std::uint64_t entry, bool& ok) const {
        const std::uint16_t type = u16(entry + 2);
        const std::uint32_t count = u32(entry + 4);
        const unsigned width = type == 3 ? 2 : (type == 4 || type == 13) ? 4 : 0;
        if (width == 0 || count > kMaxValues) return {};
        std::uint64_t at = entry + 8;
        if (std::uint64_t(count) * width > 4) at = u32(entry + 8);
        if (at + std::uint64_t(count) * width > b_.size()) {
            ok = false;
            return {};
        }
        std::vector<std::uint64_t> out(count);
        for (std::uint32_t i = 0; i < count; ++i) out[i] = width == 2 ? u16(at + i * 2ull) : u32(at + i * 4ull);
        return out;
    }

    bool directoryComplete(std::uint64_t ifd) {
        if (ifd + 2 > b_.size()) return false;
        const std::uint16_t entries = u16(ifd);
        if (ifd + 2 + entries * 12ull + 4 > b_.size()) return false;
        std::vector<std::uint64_t> offsets, counts, tileOffsets, tileCounts;
        bool ok = true;
        for (std::uint16_t i = 0; i < entries && ok; ++i) {
            const std::uint64_t entry = ifd + 2 + i * 12ull;
            switch (u16(entry)) {
            case 273: offsets = values(entry, ok); break;
            case 279: counts = values(entry, ok); break;
            case 324: tileOffsets = values(entry, ok); break;
            case 325: tileCounts = values(entry, ok); break;
            case 330:  // SubIFDs
            case 34665:  // EXIF
                for (std::uint64_t child : values(entry, ok)) pending_.push_back(child);
                break;
            default: break;
            }
        }
        if (!ok || !dataInside(offsets, counts) || !dataInside(tileOffsets, tileCounts)) return false;
        pending_.push_back(u32(ifd + 2 + entries * 12ull));
        return true;
    }

    bool dataInside(const std::vector<std::uint64_t>& offsets, const std::vector<std::uint64_t>& counts) const {
        const std::size_t n = std::min(offsets.size(), counts.size());
        for (std::size_t i = 0; i < n; ++i)
            if (offsets[i] + counts[i] > b_.size()) return false;
        return true;
    }

    Span b_;
    bool little_;
    std::vector<std::uint64_t> pending_;
    std::set<std::uint64_t> visited_;
};

bool isTiff(Span b) {
    return b.size() >= 8 && ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'));
}

}  // namespace

bool isCompleteImageFile(std::span<const std::uint8_t> bytes, ImageType type) {
    switch (type) {
    case ImageType::jpeg: return jpegComplete(bytes);
    case ImageType::png: return pngComplete(bytes);
    case ImageType::webp: return webpComplete(bytes);
    case ImageType::heif:
    case ImageType::avif: return isoMediaComplete(bytes);
    case ImageType::tiff:
    case ImageType::dng:
    case ImageType::rawImage:
        if (isTiff(bytes)) return TiffWalker(bytes).complete();
        if (isIsoMedia(bytes)) return isoMediaComplete(bytes);
        return true;
    case ImageType::unknown: return false;
    }
    return false;
}

}  // namespace quorvel
