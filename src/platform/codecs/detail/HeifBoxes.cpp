// The HEIF box reader behind heifGridSizes: meta, item info, item locations and the grid
// descriptors, each read with bounds checked.
#include "platform/codecs/detail/HeifBoxes.hpp"

#include <algorithm>
#include <map>

namespace quorvel::codecs::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A bounds-checked big-endian reader over one box's payload.
class Reader {
public:
    explicit Reader(Bytes b) : b_(b) {}
    bool has(std::size_t n) const { return n <= b_.size() - pos_; }
    std::uint64_t read(std::size_t n) {
        if (!has(n)) {
            ok_ = false;
            pos_ = b_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v << 8 | b_[pos_ + i];
        pos_ += n;
        return v;
    }
    std::uint32_t u8() { return std::uint32_t(read(1)); }
    std::uint32_t u16() { return std::uint32_t(read(2)); }
    std::uint32_t u32() { return std::uint32_t(read(4)); }
    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    Bytes rest() const { return b_.subspan(pos_); }

private:
    Bytes b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

struct Box {
    std::uint32_t type = 0;
    Bytes payload;
};

// The boxes laid end to end in `b`; nothing when one runs past the end.
std::optional<std::vector<Box>> children(Bytes b) {
    std::vector<Box> out;
    std::size_t pos = 0;
    while (pos < b.size()) {
        Reader r(b.subspan(pos));
        std::uint64_t size = r.u32();
        const std::uint32_t type = r.u32();
        if (size == 1) size = r.read(8);
        else if (size == 0) size = b.size() - pos;
        if (!r.ok() || size < r.pos() || size > b.size() - pos) return std::nullopt;
        out.push_back({type, b.subspan(pos + r.pos(), std::size_t(size) - r.pos())});
        pos += std::size_t(size);
    }
    return out;
}

struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Location {
    int construction = 0;  // 0: file offsets, 1: offsets in 'idat'
    std::vector<Extent> extents;
};

constexpr std::size_t kMaxExtents = 16;

std::optional<std::map<std::uint32_t, Location>> readItemLocations(Bytes payload) {
    Reader r(payload);
    const std::uint32_t version = r.u8();
    r.read(3);
    const std::uint32_t sizes = r.u16();
    const std::size_t offsetSize = sizes >> 12 & 15, lengthSize = sizes >> 8 & 15, baseSize = sizes >> 4 & 15;
    const std::size_t indexSize = version >= 1 ? (sizes & 15) : 0;
    const std::uint32_t count = version < 2 ? r.u16() : r.u32();
    std::map<std::uint32_t, Location> out;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::uint32_t id = version < 2 ? r.u16() : r.u32();
        Location loc;
        if (version >= 1) loc.construction = int(r.u16() & 15);
        r.u16();  // data reference index
        const std::uint64_t base = r.read(baseSize);
        const std::uint32_t extents = r.u16();
        for (std::uint32_t e = 0; e < extents && r.ok(); ++e) {
            r.read(indexSize);
            const std::uint64_t offset = r.read(offsetSize);
            const std::uint64_t length = r.read(lengthSize);
            // Only the first bytes of an item are ever read; with zero-sized fields a few
            // bytes could otherwise list millions of extents.
            if (loc.extents.size() < kMaxExtents) loc.extents.push_back({base + offset, length});
        }
        out[id] = std::move(loc);
    }
    if (!r.ok()) return std::nullopt;
    return out;
}

// The first bytes of an item's data (at most `want`), gathered across its extents.
std::vector<std::uint8_t> itemPrefix(const Location& loc, Bytes file, Bytes idat, std::size_t want) {
    const Bytes source = loc.construction == 1 ? idat : file;
    std::vector<std::uint8_t> out;
    if (loc.construction != 0 && loc.construction != 1) return out;
    for (const Extent& e : loc.extents) {
        if (out.size() >= want || e.offset >= source.size()) break;
        const std::size_t available = source.size() - std::size_t(e.offset);
        std::size_t n = e.length == 0 ? available : std::size_t(std::min<std::uint64_t>(e.length, available));
        n = std::min(n, want - out.size());
        out.insert(out.end(), source.begin() + std::ptrdiff_t(e.offset), source.begin() + std::ptrdiff_t(e.offset + n));
    }
    return out;
}

}  // namespace

std::optional<std::vector<HeifGridSize>> heifGridSizes(std::span<const std::uint8_t> bytes) {
    const auto top = children(bytes);
    if (!top) return std::nullopt;
    const auto meta = std::find_if(top->begin(), top->end(), [](const Box& b) { return b.type == fourcc("meta"); });
    if (meta == top->end() || meta->payload.size() < 4) return std::nullopt;
    const auto boxes = children(meta->payload.subspan(4));
    if (!boxes) return std::nullopt;

    std::vector<std::uint32_t> grids;
    std::optional<std::map<std::uint32_t, Location>> locations;
    Bytes idat;
    for (const Box& box : *boxes) {
        if (box.type == fourcc("iinf")) {
            Reader r(box.payload);
            const std::uint32_t version = r.u8();
            r.read(3);
            r.read(version == 0 ? 2 : 4);
            if (!r.ok()) return std::nullopt;
            const auto entries = children(r.rest());
            if (!entries) return std::nullopt;
            for (const Box& infe : *entries) {
                if (infe.type != fourcc("infe")) continue;
                Reader e(infe.payload);
                const std::uint32_t v = e.u8();
                e.read(3);
                if (v < 2) continue;  // no item type before version 2
                const std::uint32_t id = v == 2 ? e.u16() : e.u32();
                e.u16();  // protection index
                const std::uint32_t type = e.u32();
                if (e.ok() && type == fourcc("grid")) grids.push_back(id);
            }
        } else if (box.type == fourcc("iloc")) {
            locations = readItemLocations(box.payload);
            if (!locations) return std::nullopt;
        } else if (box.type == fourcc("idat")) {
            // libheif reads an item kept in 'idat' from the box's data onward and, when the
            // item's extent says so, past the box's end into whatever follows: the sizes
            // checked must be the ones it will read.
            idat = bytes.subspan(std::size_t(box.payload.data() - bytes.data()));
        }
    }
    std::vector<HeifGridSize> out;
    if (grids.empty()) return out;
    if (!locations) return std::nullopt;
    for (std::uint32_t id : grids) {
        const auto loc = locations->find(id);
        if (loc == locations->end()) continue;
        const std::vector<std::uint8_t> data = itemPrefix(loc->second, bytes, idat, 12);
        Reader r(data);
        r.u8();  // version
        const std::uint32_t flags = r.u8();
        r.read(2);  // rows and columns minus one
        const std::size_t field = (flags & 1) ? 4 : 2;
        const std::int64_t width = std::int64_t(r.read(field)), height = std::int64_t(r.read(field));
        if (r.ok()) out.push_back({id, width, height});
    }
    return out;
}

std::int64_t heifPixelAllowance(std::size_t fileBytes) {
    constexpr std::int64_t alwaysAllowed = 4096 * 4096;
    constexpr std::int64_t pixelsPerByte = 64 * 64;
    return std::max(alwaysAllowed, std::int64_t(std::min<std::size_t>(fileBytes, std::size_t(1) << 40)) * pixelsPerByte);
}

}  // namespace quorvel::codecs::detail
