/*
 * Judges from an image's structure whether its bytes reach as far as the format says they must;
 * the pixels themselves are not checked. isCompleteImageFile() picks the test by type. A JPEG is
 * first searched for its end marker and only without one are its scans decoded to count blocks.
 * PNG, WebP and ISO media files are judged by the lengths they declare. A classic TIFF is walked
 * directory by directory, and walkTiff() offers the same walk to callers who want the data ranges
 * or who supply bytes on demand through a fetch callback.
 */
#include "catalog/ImageFileCompleteness.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <set>
#include <vector>

namespace quorvel {
namespace {

using Span = std::span<const std::uint8_t>;

// The caller makes sure that four bytes remain at `at`.
std::uint32_t be32(Span b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// For a JPEG that ends without its end-of-image marker: a sequential Huffman-coded frame
// (SOF0 or SOF1) is complete when its scans hold every block of every component. The
// entropy-coded data is decoded only far enough to count blocks; every block costs at
// least two bits, so the work is bounded by the file's length. Progressive, lossless and
// arithmetic-coded frames without the marker count as cut short.
class SequentialScanCheck {
public:
    explicit SequentialScanCheck(Span b) : b_(b) {}

    // Takes the segments in file order, because Huffman tables and the restart interval apply to
    // the scans after them and a later table may replace an earlier one. Where the segments end or
    // stop making sense the walk stops, and the answer rests on the components covered by then.
    bool complete() {
        std::size_t pos = 2;
        while (pos + 4 <= b_.size() && b_[pos] == 0xFF) {
            while (pos < b_.size() && b_[pos] == 0xFF) ++pos;
            if (pos + 3 > b_.size()) break;
            const std::uint8_t marker = b_[pos++];
            if (marker == 0xD9) return allCovered();
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
            const std::size_t length = std::size_t(b_[pos]) << 8 | b_[pos + 1];
            if (length < 2 || length > b_.size() - pos) break;  // a segment cut short ends the file
            const Span segment = b_.subspan(pos + 2, length - 2);
            pos += length;
            // 0xC4, 0xC8 and 0xCC lie within the range of frame markers but do not start a frame.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame && marker != 0xC0 && marker != 0xC1) return false;
            if ((marker == 0xC0 || marker == 0xC1) && !readFrame(segment)) return false;
            if (marker == 0xC4 && !readTables(segment)) return false;
            if (marker == 0xDD) restartInterval_ = segment.size() >= 2 ? segment[0] << 8 | segment[1] : 0;
            if (marker == 0xDA) {
                if (!scanComplete(segment, pos)) return false;
                // The blocks are all counted, so whatever else lies before the next marker is
                // passed over.
                pos = nextMarker(pos);
            }
        }
        return allCovered();
    }

private:
    struct Component {
        int id = 0, h = 1, v = 1;
        bool covered = false;
    };
    static constexpr int kFastBits = 9;
    // Codes of one length are consecutive numbers from minCode to maxCode, and `first` is the
    // index in `values` of the symbol for minCode. A length without codes has maxCode one below
    // minCode, so nothing matches it.
    struct Table {
        bool defined = false;
        std::array<int, 17> count{}, minCode{}, maxCode{}, first{};
        std::array<std::uint8_t, 256> values{};
        // Codes up to kFastBits long by their leading bits: length << 8 | symbol, or 0.
        std::array<std::uint16_t, 1 << kFastBits> fast{};
    };

    bool allCovered() const {
        return !components_.empty() && std::all_of(components_.begin(), components_.end(), [](const Component& c) { return c.covered; });
    }

    // Accepts one frame with a known size only: a second frame header or a zero width or height
    // gives false. Each component takes three bytes after the first six. Its second byte holds
    // both sampling factors, so 0x21 means h = 2 and v = 1.
    bool readFrame(Span s) {
        if (!components_.empty() || s.size() < 6) return false;
        height_ = s[1] << 8 | s[2];
        width_ = s[3] << 8 | s[4];
        const std::size_t n = s[5];
        if (width_ == 0 || height_ == 0 || n == 0 || s.size() < 6 + 3 * n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            Component c{s[6 + 3 * i], s[7 + 3 * i] >> 4, s[7 + 3 * i] & 15};
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
            maxH_ = std::max(maxH_, c.h);
            maxV_ = std::max(maxV_, c.v);
            components_.push_back(c);
        }
        return true;
    }

    bool readTables(Span s) {
        std::size_t at = 0;
        while (at < s.size()) {
            if (at + 17 > s.size()) return false;
            const int kind = s[at] >> 4, slot = s[at] & 15;
            if (kind > 1 || slot > 3) return false;
            Table& t = tables_[kind][slot];
            int total = 0, nextCode = 0;
            // Derives the codes from the number of codes per length. With none of length 1, two of
            // length 2 and one of length 3, length 2 gets codes 0 and 1 (00, 01). nextCode is then
            // 2, doubled to 4, so length 3 starts at 100 with its symbol at index 2.
            for (int length = 1; length <= 16; ++length) {
                t.count[length] = s[at + length];
                t.minCode[length] = nextCode;
                t.first[length] = total;
                nextCode += t.count[length];
                total += t.count[length];
                t.maxCode[length] = nextCode - 1;
                nextCode <<= 1;
            }
            at += 17;
            if (total > 256 || at + total > s.size()) return false;
            std::copy_n(s.begin() + std::ptrdiff_t(at), total, t.values.begin());
            at += std::size_t(total);
            t.fast.fill(0);
            for (int length = 1; length <= kFastBits; ++length)
                for (int code = t.minCode[length]; code <= t.maxCode[length]; ++code) {
                    // Each short code fills all entries that begin with its bits. Code 01 of
                    // length 2 has shift 7 and fills the 128 entries from 128 to 255, so any nine
                    // bits starting with 01 find it in one lookup.
                    const int shift = kFastBits - length;
                    const std::uint16_t entry = std::uint16_t(length << 8 | t.values[std::size_t(t.first[length] + code - t.minCode[length])]);
                    if (code << shift >= 1 << kFastBits) break;  // an over-full table: leave the rest to the slow path
                    std::fill_n(t.fast.begin() + (code << shift), 1 << shift, entry);
                }
            t.defined = true;
        }
        return true;
    }

    // Bits of entropy-coded data, most significant first; a marker or the end of the file
    // ends them, and asking for more than remain sets `ended`.
    struct Bits {
        Span b;
        std::size_t pos;
        std::uint64_t acc = 0;  // left-aligned
        int count = 0;
        bool atMarker = false;
        bool ended = false;

        void fill() {
            // Loads whole bytes below the bits already held, until more than 56 are there or the
            // data ends. A data byte 0xFF is written as 0xFF 0x00, and both are passed together,
            // so pos never rests between them. At a marker pos stays on its 0xFF.
            while (count <= 56 && !atMarker) {
                if (pos >= b.size() || (b[pos] == 0xFF && (pos + 1 >= b.size() || b[pos + 1] != 0x00))) {
                    atMarker = true;
                    break;
                }
                acc |= std::uint64_t(b[pos]) << (56 - count);
                count += 8;
                pos += b[pos] == 0xFF ? 2 : 1;
            }
        }
        void skip(int n) {
            if (n == 0 || ended) return;
            // Refills only when short of bits; if too few remain even then, the data has ended
            // inside a value.
            if (n > count) fill();
            if (n > count) {
                ended = true;
                return;
            }
            acc <<= n;
            count -= n;
        }
        int decode(const Table& t) {
            if (ended) return 0;
            if (count < 16) fill();
            const std::uint16_t fast = t.fast[std::size_t(acc >> (64 - kFastBits))];
            if (fast != 0) {
                // Missing bits read as zeros and can look like a valid code, so a match counts
                // only if that many bits were really loaded.
                if ((fast >> 8) > count) {
                    ended = true;
                    return 0;
                }
                acc <<= fast >> 8;
                count -= fast >> 8;
                return fast & 0xFF;
            }
            // A lookup entry of 0 means that no short code matched, as a filled entry has a length
            // of at least 1. Codes of 10 to 16 bits are then tried by length. If skip() finds too
            // few bits it sets `ended`, and block() discards the symbol.
            for (int length = kFastBits + 1; length <= 16; ++length) {
                const int code = int(acc >> (64 - length));
                if (t.count[length] > 0 && code >= t.minCode[length] && code <= t.maxCode[length]) {
                    skip(length);
                    return t.values[std::size_t(t.first[length] + code - t.minCode[length])];
                }
            }
            ended = true;
            return 0;
        }
        // Leftover bits before a restart marker are padding.
        void restart() {
            acc = 0;
            count = 0;
            atMarker = false;
        }
    };

    // Decodes as many blocks as the frame's size calls for and marks the components as covered
    // only when all were there. `pos` comes in just after the scan header and is moved on only on
    // success. A component not in the frame or a table not yet defined gives false.
    bool scanComplete(Span header, std::size_t& pos) {
        if (components_.empty() || header.empty()) return false;
        const std::size_t n = header[0];
        if (n == 0 || n > 4 || header.size() < 1 + 2 * n) return false;
        struct InScan {
            Component* component;
            const Table* dc;
            const Table* ac;
        };
        std::vector<InScan> scan;
        for (std::size_t i = 0; i < n; ++i) {
            auto it = std::find_if(components_.begin(), components_.end(), [&](const Component& c) { return c.id == header[1 + 2 * i]; });
            const int dc = header[2 + 2 * i] >> 4, ac = header[2 + 2 * i] & 15;
            if (it == components_.end() || dc > 3 || ac > 3 || !tables_[0][dc].defined || !tables_[1][ac].defined) return false;
            scan.push_back({&*it, &tables_[0][dc], &tables_[1][ac]});
        }
        const auto ceilDiv = [](std::uint64_t a, std::uint64_t d) { return (a + d - 1) / d; };
        std::uint64_t mcus = 0;
        // A scan of one component holds only the blocks its own size needs; with several, the
        // units are padded to whole sampling groups. For a width of 100 and h = maxH = 2, a scan
        // of its own has 13 blocks across, but an interleaved one has 7 units of 2, which is 14.
        if (n == 1) {
            const Component& c = *scan[0].component;
            mcus = ceilDiv(ceilDiv(width_ * std::uint64_t(c.h), maxH_), 8) * ceilDiv(ceilDiv(height_ * std::uint64_t(c.v), maxV_), 8);
        } else {
            mcus = ceilDiv(width_, 8 * std::uint64_t(maxH_)) * ceilDiv(height_, 8 * std::uint64_t(maxV_));
        }
        Bits bits{b_, pos};
        for (std::uint64_t m = 0; m < mcus; ++m) {
            // Restart markers stand between intervals, so none is expected before the first unit.
            if (restartInterval_ > 0 && m > 0 && m % std::uint64_t(restartInterval_) == 0 && !restart(bits)) return false;
            for (const InScan& s : scan) {
                // An interleaved unit holds h × v blocks of each component: one component of 2 × 2
                // and two of 1 × 1 make 6.
                const int blocks = n == 1 ? 1 : s.component->h * s.component->v;
                for (int k = 0; k < blocks; ++k)
                    if (!block(bits, s)) return false;
            }
        }
        for (const InScan& s : scan) s.component->covered = true;
        // The reader may have loaded bytes beyond the last block but never a marker, so the search
        // for the next one can start here.
        pos = bits.pos;
        return true;
    }

    template <class InScan>
    static bool block(Bits& bits, const InScan& s) {
        // The first symbol is the number of extra bits that follow it. The mask keeps the count
        // below the width of acc even for odd tables.
        bits.skip(bits.decode(*s.dc) & 31);
        for (int k = 1; k < 64 && !bits.ended;) {
            const int rs = bits.decode(*s.ac);
            // The upper half counts zero coefficients to pass over, the lower half the bits of the
            // value after them: 0x21 at k = 1 passes two, skips one bit and goes on at k = 4. Size
            // 0 with run 15 stands for 16 zeros. When the data ends, decode() returns 0, which
            // leaves the loop, and `ended` makes the result false.
            const int run = rs >> 4, size = rs & 15;
            if (size == 0) {
                if (run != 15) break;  // end of block
                k += 16;
                continue;
            }
            bits.skip(size);
            k += run + 1;
        }
        return !bits.ended;
    }

    // Expects a restart marker right where loading stopped, with extra 0xFF bytes allowed before
    // it. If other data stands there, the blocks and the restart interval do not agree and the
    // scan fails.
    static bool restart(Bits& bits) {
        bits.restart();
        std::size_t p = bits.pos;
        if (p >= bits.b.size() || bits.b[p] != 0xFF) return false;
        while (p < bits.b.size() && bits.b[p] == 0xFF) ++p;
        if (p >= bits.b.size() || bits.b[p] < 0xD0 || bits.b[p] > 0xD7) return false;
        bits.pos = p + 1;
        return true;
    }

    // The next marker after entropy-coded data (or the end of the file).
    std::size_t nextMarker(std::size_t pos) const {
        for (;;) {
            const auto* next = static_cast<const std::uint8_t*>(std::memchr(b_.data() + pos, 0xFF, b_.size() - pos));
            if (!next) return b_.size();
            pos = std::size_t(next - b_.data());
            if (pos + 1 >= b_.size()) return b_.size();
            const std::uint8_t after = b_[pos + 1];
            // A stuffed 0xFF 0x00 and restart markers belong to the scan and are passed whole. For
            // 0xFF 0xFF only one byte is passed, since the second may begin the marker.
            if (after != 0x00 && after != 0xFF && (after < 0xD0 || after > 0xD7)) return pos;
            pos += after == 0xFF ? 1 : 2;
        }
    }

    Span b_;
    std::vector<Component> components_;
    std::uint32_t width_ = 0, height_ = 0;
    int maxH_ = 1, maxV_ = 1;
    int restartInterval_ = 0;
    Table tables_[2][4];
};

// The markers up to the end-of-image marker; without one, the scans' own content decides.
bool markersReachTheEnd(Span b) {
    std::size_t pos = 2;
    while (pos < b.size()) {
        if (b[pos] != 0xFF) return false;
        while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= b.size()) return false;
        const std::uint8_t marker = b[pos++];
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (pos + 2 > b.size()) return false;
        // The length counts its own two bytes, hence the minimum of 2. Stepping over whole
        // segments keeps an end marker inside an embedded thumbnail from being taken for the
        // file's own.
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

// The marker search is cheap and settles files that have their end marker; bytes after that marker
// do not matter. Only the others are decoded.
bool jpegComplete(Span b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    return markersReachTheEnd(b) || SequentialScanCheck(b).complete();
}

// Starts after the 8-byte signature, which is not compared here. A chunk is a length, a type, the
// data and a checksum, so 12 bytes more than its length. The end chunk counts only when its
// checksum is there too; a file that merely stops between chunks is incomplete.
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
    // The little-endian length counts what follows the first 8 bytes: a value of 100 needs a file
    // of at least 108. Extra bytes at the end are accepted.
    const std::uint64_t length = std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24;
    return 8 + length <= b.size();
}

// Steps from box to box and expects the last one to end exactly at the end of the data. A box's
// size includes its header, so it is at least 8, or at least 16 when size 1 announces a 64-bit
// size after the type.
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
        // Compared with what remains instead of being added to pos, so a huge 64-bit size cannot
        // wrap round.
        if (size > b.size() - pos) return false;
        pos += std::size_t(size);
        ++boxes;
    }
    return boxes > 0;
}

bool isIsoMedia(Span b) { return b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0; }

// Walks a classic TIFF's directories; see `walkTiff`.
class TiffWalker {
public:
    // Reads b[0] at once, so the caller has to have checked the header. The callback is kept by
    // reference and must outlive the walker.
    TiffWalker(Span b, const FetchRange& fetch) : b_(b), fetch_(fetch), little_(b[0] == 'I') {}

    TiffWalk run() {
        TiffWalk walk;
        walk.complete = fetched(0, 8) && walkFrom(u32(4), walk);
        // Counts each offset taken up, including those that turn out to hold no directory.
        walk.directoriesVisited = int(visited_.size());
        return walk;
    }

private:
    enum class Kind { picture, metadata };
    struct Pending {
        std::uint64_t offset;
        Kind kind;
        bool required;  // IFD0 and SubIFDs hold pictures; next pointers may be stray values
    };

    // Values read and entries looked at, over the whole walk.
    static constexpr std::uint64_t kMaxWork = std::uint64_t(1) << 22;

    std::uint16_t u16(std::uint64_t at) const {
        return little_ ? std::uint16_t(b_[at] | b_[at + 1] << 8) : std::uint16_t(b_[at] << 8 | b_[at + 1]);
    }
    std::uint32_t u32(std::uint64_t at) const {
        return little_ ? std::uint32_t(b_[at]) | std::uint32_t(b_[at + 1]) << 8 | std::uint32_t(b_[at + 2]) << 16 | std::uint32_t(b_[at + 3]) << 24
                       : be32(b_, at);
    }

    // Written with a subtraction so that large values from the file cannot overflow a sum.
    bool inside(std::uint64_t offset, std::uint64_t length) const { return offset <= b_.size() && length <= b_.size() - offset; }
    // An empty callback means that the bytes are already there and only the bounds matter. With
    // one, it is asked for each non-empty range inside the file, and its refusal counts as missing
    // data.
    bool fetched(std::uint64_t offset, std::uint64_t length) const {
        return inside(offset, length) && (!fetch_ || length == 0 || fetch_(offset, length));
    }

    // Bytes per value of a field type; 0 for types this walk does not know.
    static unsigned typeWidth(std::uint16_t type) {
        static constexpr unsigned widths[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        return type < std::size(widths) ? widths[type] : 0;
    }

    // Where an entry's values lie: in the entry itself when they fit in four bytes.
    struct Values {
        std::uint64_t at = 0;
        std::uint64_t count = 0;
        unsigned width = 0;
        std::uint64_t bytes() const { return count * width; }
    };
    Values valuesOf(std::uint64_t entry) const {
        // Two SHORT values take 4 bytes and lie in the entry at offset 8. Three take 6, so the
        // same place then holds the offset of the data. The product is formed in 64 bits, where a
        // 32-bit count cannot overflow it.
        Values v{entry + 8, u32(entry + 4), typeWidth(u16(entry + 2))};
        if (v.bytes() > 4) v.at = u32(entry + 8);
        return v;
    }
    // The i-th value of a SHORT, LONG or IFD entry (others read as 0).
    std::uint64_t valueAt(const Values& v, std::uint64_t i) const {
        if (v.width == 2) return u16(v.at + i * 2);
        if (v.width == 4) return u32(v.at + i * 4);
        return 0;
    }
    static bool isInteger(std::uint16_t type) { return type == 3 || type == 4 || type == 13; }

    // Work adds up over all directories, so many small ones meet the same limit as a large one.
    // Going over it ends the walk without calling the file incomplete.
    bool spend(std::uint64_t work) {
        work_ += work;
        return work_ <= kMaxWork;
    }

    void push(Pending p) {
        // Offset 0 means that there is no directory. Waiting directories count towards the limit
        // as well, so the list cannot grow past it.
        if (p.offset != 0 && visited_.size() + pending_.size() < std::size_t(kMaxTiffDirectories)) pending_.push_back(p);
    }

    static void add(std::vector<FileRange>& ranges, std::uint64_t offset, std::uint64_t length) {
        if (length == 0) return;
        // Joins ranges that touch, as strips stored in a row do: 500 bytes at 1000 and 500 at 1500
        // become 1000 bytes at 1000. Only the last range is compared, so the order of adding is
        // kept.
        if (!ranges.empty() && ranges.back().offset + ranges.back().length == offset) ranges.back().length += length;
        else ranges.push_back({offset, length});
    }

    // False when the file is incomplete; stops early (true) at the walk's bounds.
    bool walkFrom(std::uint64_t ifd0, TiffWalk& walk) {
        pending_.push_back({ifd0, Kind::picture, true});
        while (!pending_.empty()) {
            const Pending p = pending_.back();
            pending_.pop_back();
            // Directories may point at one another or back to themselves; taking each offset once
            // ends such loops.
            if (visited_.count(p.offset)) continue;
            visited_.insert(p.offset);
            if (!visit(p, walk)) return false;
            if (work_ > kMaxWork) return true;
        }
        return true;
    }

    // False means that the file is incomplete. A directory that is not required and cannot be read
    // is passed over with true. Further directories are only queued here, never entered, so
    // nesting in the file does not deepen the call stack.
    bool visit(const Pending& p, TiffWalk& walk) {
        const bool picture = p.kind == Kind::picture;
        if (!fetched(p.offset, 2)) return !p.required;
        const std::uint64_t entries = u16(p.offset);
        const std::uint64_t table = p.offset + 2;
        // A metadata directory at the very end may lack its unused next pointer.
        if (!fetched(table, entries * 12 + (picture ? 4 : 0))) return !p.required;
        if (!spend(entries)) return true;
        // Only offsets that may be stray are tested this way; IFD0 and SubIFDs are taken as they
        // are.
        if (!p.required && !looksLikeDirectory(table, entries)) return true;

        bool reduced = false;
        std::optional<std::uint64_t> stripOffsets, stripCounts, tileOffsets, tileCounts, jpegOffset, jpegLength;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = table + i * 12;
            const std::uint16_t tag = u16(entry);
            const std::uint16_t type = u16(entry + 2);
            const Values v = valuesOf(entry);
            if (v.bytes() > 4) {
                // Out-of-line data: a picture directory's must all be there; the rest is
                // fetched for the metadata readers when it is there and not too large.
                if (!inside(v.at, v.bytes())) {
                    if (picture) return false;
                    continue;
                }
                if (v.bytes() <= kMaxFetchedTagBytes && !fetched(v.at, v.bytes())) return false;
            }
            // An unknown field type has width 0 and so no bytes; its entry is ignored, not held
            // against the file.
            if (v.count == 0 || v.width == 0) continue;
            switch (tag) {
            case 254: reduced = (valueAt(v, 0) & 1) != 0; break;
            case 273: stripOffsets = entry; break;
            case 279: stripCounts = entry; break;
            case 324: tileOffsets = entry; break;
            case 325: tileCounts = entry; break;
            case 513: jpegOffset = valueAt(v, 0); break;
            case 514: jpegLength = valueAt(v, 0); break;
            case 330:  // SubIFDs
                if (picture && isInteger(type) && v.bytes() <= kMaxFetchedTagBytes) {
                    // Limited before the work is charged, as push() would not take more
                    // directories than this anyway.
                    const std::uint64_t n = std::min<std::uint64_t>(v.count, kMaxTiffDirectories);
                    if (!spend(n)) return true;
                    for (std::uint64_t k = 0; k < n; ++k) push({valueAt(v, k), Kind::picture, true});
                }
                break;
            case 34665:  // EXIF
            case 34853:  // GPS
            case 40965:  // interoperability
                // Metadata directories matter only to a caller that fetches bytes for later
                // readers; a plain completeness check does not follow them.
                if (fetch_ && isInteger(type)) push({valueAt(v, 0), Kind::metadata, false});
                break;
            default: break;
            }
        }
        if (!picture) return true;

        // Waits until all entries are read, because the choice of list depends on `reduced` and
        // offsets need their matching counts, whichever comes first in the directory.
        std::vector<FileRange>& data = reduced ? walk.previewData : walk.pictureData;
        if (!pixelDataInside(stripOffsets, stripCounts, data) || !pixelDataInside(tileOffsets, tileCounts, data)) return false;
        if (work_ > kMaxWork) return true;
        // A JPEG thumbnail is only ever a preview; it is read when it is there.
        if (jpegOffset && jpegLength && inside(*jpegOffset, *jpegLength)) add(walk.previewData, *jpegOffset, *jpegLength);
        // The next pointer follows the last entry and was fetched along with the table. It is
        // queued as not required, so a bad value there does not make the file incomplete.
        push({u32(table + entries * 12), Kind::picture, false});
        return true;
    }

    // A stray pointer into picture data rarely lands on a run of entries with ascending tags.
    bool looksLikeDirectory(std::uint64_t table, std::uint64_t entries) const {
        if (entries == 0) return false;
        // Tags must rise strictly, so a repeated tag is refused too. A single entry passes.
        for (std::uint64_t i = 1; i < entries; ++i)
            if (u16(table + i * 12) <= u16(table + (i - 1) * 12)) return false;
        return true;
    }

    bool pixelDataInside(std::optional<std::uint64_t> offsetsEntry, std::optional<std::uint64_t> countsEntry,
                         std::vector<FileRange>& data) {
        // An offset without a length, or the reverse, gives no range to check.
        if (!offsetsEntry || !countsEntry) return true;
        const Values offsets = valuesOf(*offsetsEntry), counts = valuesOf(*countsEntry);
        // Arrays too large to fetch (far beyond any real picture) are not checked.
        if (!isInteger(u16(*offsetsEntry + 2)) || !isInteger(u16(*countsEntry + 2)) || offsets.bytes() > kMaxFetchedTagBytes ||
            counts.bytes() > kMaxFetchedTagBytes)
            return true;
        // Arrays of unequal length are paired only as far as both go.
        const std::uint64_t n = std::min(offsets.count, counts.count);
        if (!spend(n)) return true;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t at = valueAt(offsets, i), length = valueAt(counts, i);
            if (!inside(at, length)) return false;
            add(data, at, length);
        }
        return true;
    }

    Span b_;
    const FetchRange& fetch_;
    bool little_;
    std::uint64_t work_ = 0;
    std::vector<Pending> pending_;
    std::set<std::uint64_t> visited_;
};

// The version number 42 is read in the byte order that the first two letters announce.
bool isClassicTiff(Span b) {
    return b.size() >= 8 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) || (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// The byte-order letters alone, with any version number; isCompleteImageFile() accepts unchecked
// what passes here but is not classic TIFF.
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
        // Classic TIFF only; BigTIFF files are not checked.
        if (isTiff(bytes)) return !isClassicTiff(bytes) || walkTiff(bytes)->complete;
        if (isIsoMedia(bytes)) return isoMediaComplete(bytes);
        // Neither TIFF nor ISO media: there is no structure to check, so the file is taken as
        // complete.
        return true;
    case ImageType::unknown: return false;
    }
    return false;
}

// Gives a walk for exactly the data isClassicTiff() accepts, which is why isCompleteImageFile()
// may use the result directly after that test.
std::optional<TiffWalk> walkTiff(std::span<const std::uint8_t> bytes, const FetchRange& fetch) {
    if (!isClassicTiff(bytes)) return std::nullopt;
    return TiffWalker(bytes, fetch).run();
}

}  // namespace quorvel
