#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Mean absolute difference of the sRGB-encoded values of two pictures of one size.
double meanEncodedDifference(const Image& a, const Image& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            sum += std::fabs(imaging::color::srgbEncode(a.scanline(y)[i]) - imaging::color::srgbEncode(b.scanline(y)[i]));
    return sum / (double(a.width()) * a.height() * 3);
}

TEST(EmbeddedThumbnail, DngPreviewIsTurnedUprightOnce) {
    // The sensor data shows the test pattern at 4 x 4 sensor pixels per preview pixel, so the
    // preview and the full decode show one picture; the pattern looks different in every turn.
    testing::DngOptions o;
    o.preview = true;
    o.patchColumns = o.width / 4;
    o.patchRows = o.height / 4;
    const testing::Rgb8 pattern = testing::testPattern(o.patchColumns, o.patchRows);
    o.patches.clear();
    for (int r = 0; r < o.patchRows; ++r)
        for (int c = 0; c < o.patchColumns; ++c) {
            const auto v = pattern.at(c, r);
            o.patches.push_back({imaging::color::srgbDecode(v[0] / 255.0), imaging::color::srgbDecode(v[1] / 255.0),
                                 imaging::color::srgbDecode(v[2] / 255.0)});
        }
    const auto decoder = makeLibRawDecoder();
    for (int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        o.orientation = orientation;
        const testing::Bytes dng = testing::makeDng(o);
        const std::optional<Image> thumbnail = readEmbeddedThumbnail(dng, readImageProperties(dng), 8);
        ASSERT_TRUE(thumbnail);
        const Image full = decoder->makeFilter(dng, ImageType::dng)->outputImage();
        ASSERT_EQ(thumbnail->width() * 4, full.width());
        ASSERT_EQ(thumbnail->height() * 4, full.height());
        const Image reference = imaging::resize(full, thumbnail->width(), thumbnail->height(), imaging::ScaleQuality::area);
        const double upright = meanEncodedDifference(*thumbnail, reference);
        double nearestOther = std::numeric_limits<double>::infinity();
        for (int turn = 2; turn <= 8; ++turn) {
            const Image turned = imaging::oriented(*thumbnail, turn);
            if (turned.width() == reference.width()) nearestOther = std::min(nearestOther, meanEncodedDifference(turned, reference));
        }
        EXPECT_LT(upright, 0.03);
        EXPECT_LT(upright * 4, nearestOther);
    }
}

// A DNG converter writes a small preview in IFD0 and larger ones in SubIFDs beside the raw
// data: the preview used is the smallest that covers the requested edge, else the largest.
TEST(EmbeddedThumbnail, DngPreviewIsTheSmallestThatCoversTheEdge) {
    testing::DngOptions o;
    o.width = 512;
    o.height = 384;
    o.preview = true;                      // 128 x 96 in IFD0
    o.subIfdPreviewEdges = {480, 256};     // 480 x 360 and 256 x 192 in SubIFDs
    const struct {
        const char* name;
        int orientation;
        int minimumEdge;
        int width, height;  // of the upright result
    } cases[] = {
        {"IFD0's preview covers", 1, 100, 128, 96},
        {"the smaller SubIFD preview covers", 1, 200, 256, 192},
        {"only the larger SubIFD preview covers", 1, 300, 480, 360},
        {"none covers: the largest", 1, 1000, 480, 360},
        {"turned upright", 6, 200, 192, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        o.orientation = c.orientation;
        const testing::Bytes dng = testing::makeDng(o);
        const std::optional<Image> thumbnail = readEmbeddedThumbnail(dng, readImageProperties(dng), c.minimumEdge);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width(), c.width);
        EXPECT_EQ(thumbnail->height(), c.height);
    }
}

}  // namespace
}  // namespace quorvel
