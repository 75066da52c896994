// HEIF files whose declared pictures are larger than their data could hold are refused
// before libheif allocates for them; honest ones, tiled into a grid or not, still decode.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

using testing::Bytes;

void put(Bytes& b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes box(const char* type, const Bytes& payload) {
    Bytes b;
    put(b, payload.size() + 8, 4);
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes fullBox(const char* type, int version, const Bytes& payload) {
    Bytes p;
    put(p, std::uint64_t(version) << 24, 4);
    p.insert(p.end(), payload.begin(), payload.end());
    return box(type, p);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The payload of the first box of `type` along `path` of nested boxes (full boxes' version
// and flags included).
Bytes findBox(const Bytes& file, std::initializer_list<const char*> path) {
    Bytes current = file;
    bool inMeta = false;  // a 'meta' payload opens with its version and flags
    for (const char* type : path) {
        Bytes found;
        for (std::size_t pos = inMeta ? 4 : 0; pos + 8 <= current.size();) {
            const std::size_t size = std::size_t(current[pos]) << 24 | std::size_t(current[pos + 1]) << 16 |
                                     std::size_t(current[pos + 2]) << 8 | current[pos + 3];
            if (size < 8 || pos + size > current.size()) break;
            if (std::string(current.begin() + std::ptrdiff_t(pos + 4), current.begin() + std::ptrdiff_t(pos + 8)) == type) {
                found.assign(current.begin() + std::ptrdiff_t(pos + 8), current.begin() + std::ptrdiff_t(pos + size));
                break;
            }
            pos += size;
        }
        if (found.empty()) return {};
        current = found;
        inMeta = std::string(type) == "meta";
    }
    return current;
}

struct GridFile {
    std::int64_t gridWidth;       // what the grid item's own data declares
    std::int64_t gridHeight;
    std::int64_t declaredWidth;   // what its 'ispe' says
    std::int64_t declaredHeight;
    // The grid's data starts in 'idat' and runs on into the box after it, whose size and
    // type fields hold the grid's width and height.
    bool pastIdat = false;
};

// A HEIF whose primary item is a one-tile grid over the picture of `heic` (a single
// HEVC-coded picture of `tileWidth` x `tileHeight`, its data the whole 'mdat').
Bytes makeGridHeif(const Bytes& heic, int tileWidth, int tileHeight, const GridFile& g) {
    const Bytes hvcC = findBox(heic, {"meta", "iprp", "ipco", "hvcC"});
    const Bytes coded = findBox(heic, {"mdat"});
    if (hvcC.empty() || coded.empty()) return {};
    const auto ispe = [](std::int64_t w, std::int64_t h) {
        Bytes p;
        put(p, std::uint64_t(w), 4);
        put(p, std::uint64_t(h), 4);
        return fullBox("ispe", 0, p);
    };
    const auto infe = [](int id, const char* type) {
        Bytes p;
        put(p, std::uint64_t(id), 2);
        put(p, 0, 2);
        p.insert(p.end(), type, type + 4);
        p.push_back(0);
        return fullBox("infe", 2, p);
    };
    Bytes grid{0, 1, 0, 0};
    Bytes afterIdat;
    if (g.pastIdat) {
        put(afterIdat, std::uint64_t(g.gridWidth), 4);
        put(afterIdat, std::uint64_t(g.gridHeight), 4);
        afterIdat.resize(std::size_t(g.gridWidth), 0);
    } else {
        put(grid, std::uint64_t(g.gridWidth), 4);
        put(grid, std::uint64_t(g.gridHeight), 4);
    }

    const Bytes ftyp = box("ftyp", Bytes{'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    const auto metaWith = [&](std::uint64_t tileOffset) {
        Bytes hdlr(4, 0);
        hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
        hdlr.resize(hdlr.size() + 13, 0);
        Bytes pitm;
        put(pitm, 1, 2);
        Bytes iinf;
        put(iinf, 2, 2);
        iinf = cat({iinf, infe(1, "grid"), infe(2, "hvc1")});
        Bytes dimg;
        put(dimg, 1, 2);
        put(dimg, 1, 2);
        put(dimg, 2, 2);
        Bytes ipma;
        put(ipma, 2, 4);
        ipma.insert(ipma.end(), {0, 1, 1, 0x03, 0, 2, 2, 0x81, 0x02});
        const Bytes iprp = box("iprp", cat({box("ipco", cat({box("hvcC", hvcC), ispe(tileWidth, tileHeight),
                                                             ispe(g.declaredWidth, g.declaredHeight)})),
                                           fullBox("ipma", 0, ipma)}));
        Bytes iloc{0x44, 0x00};
        put(iloc, 2, 2);
        iloc.insert(iloc.end(), {0, 1, 0, 1, 0, 0, 0, 1});  // item 1: in 'idat', one extent
        put(iloc, 0, 4);
        put(iloc, 12, 4);
        iloc.insert(iloc.end(), {0, 2, 0, 0, 0, 0, 0, 1});  // item 2: in the file, one extent
        put(iloc, tileOffset, 4);
        put(iloc, coded.size(), 4);
        return fullBox("meta", 0, cat({fullBox("hdlr", 0, hdlr), fullBox("pitm", 0, pitm), fullBox("iinf", 0, iinf),
                                       fullBox("iref", 0, box("dimg", dimg)), iprp, fullBox("iloc", 1, iloc),
                                       box("idat", grid), afterIdat}));
    };
    const std::size_t metaSize = metaWith(0).size();
    return cat({ftyp, metaWith(ftyp.size() + metaSize + 8), box("mdat", coded)});
}

TEST(HeifSizeLimit, GridsLargerThanTheirDataAreRefused) {
    Bytes heic;
    try {
        heic = testing::makeHeic(64, 48);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << e.what();
    }
    // The honest grid proves the container is one libheif reads and decodes.
    const Bytes honest = makeGridHeif(heic, 64, 48, {64, 48, 64, 48});
    ASSERT_FALSE(honest.empty());
    const Image image = decodeImage(honest);
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);

    struct Case {
        const char* label;
        GridFile grid;
    };
    const Case cases[] = {
        // libheif would allocate its canvas at the grid's size: about 3 GB here.
        {"grid canvas beyond the limits, small ispe", {32000, 32000, 64, 48}},
        {"grid canvas within the limits, more than the file can hold", {8192, 8192, 64, 48}},
        {"ispe and grid both more than the file can hold", {10000, 10000, 10000, 10000}},
        {"grid data running past the end of 'idat'", {8192, 8192, 64, 48, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes hostile = makeGridHeif(heic, 64, 48, c.grid);
        try {
            (void)decodeImage(hostile);
            ADD_FAILURE() << "decoded";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.kind(), CodecErrorKind::invalidDimensions) << e.what();
        }
    }
}

}  // namespace
}  // namespace quorvel
