// A reduced PNG decode averages rows as they arrive: the same picture as a full decode scaled
// by area, at a cost in memory of a row and the small output, not the whole picture.
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/imaging/Geometry.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

TEST(PngReducedDecode, MatchesAFullDecodeScaledByArea) {
    struct Case {
        const char* label;
        testing::Bytes png;
        int denominator;
    };
    const auto& p3 = codecs::detail::displayP3Profile();
    const std::vector<Case> cases = {
        {"8-bit, halves", testing::makePng(40, 30), 2},
        {"8-bit, sides not divisible", testing::makePng(101, 7), 4},
        {"8-bit, eighth of a thin strip", testing::makePng(9, 3), 8},
        {"16-bit with alpha", testing::makePng(41, 29, true, true), 2},
        {"16-bit with alpha, quarter", testing::makePng(41, 29, true, true), 4},
        {"tagged Display P3", testing::makeTaggedPng(40, 30, false, p3), 2},
        {"tagged 16-bit", testing::makeTaggedPng(40, 30, true, p3), 4},
        {"grey ramp", testing::makeGreyRampPng(false), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodeOptions reduced;
        reduced.scaleDenominator = c.denominator;
        const Image small = decodeImage(c.png, reduced);
        const Image expected = imaging::scale(decodeImage(c.png), 1.0 / c.denominator, imaging::ScaleQuality::area);
        ASSERT_EQ(small.width(), expected.width());
        ASSERT_EQ(small.height(), expected.height());
        ASSERT_EQ(small.channels(), expected.channels());
        float worst = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                for (int ch = 0; ch < small.channels(); ++ch)
                    worst = std::max(worst, std::fabs(small.at(x, y, ch) - expected.at(x, y, ch)));
        EXPECT_LT(worst, 0.02f);
    }
}

TEST(PngReducedDecode, AHugePngCostsARowNotThePicture) {
    // 6000 x 6000: a full decode would hold 36 M pixels as bytes and as floats (over 500 MB).
    const testing::Bytes png = testing::makePng(6000, 6000);
    DecodeOptions reduced;
    reduced.scaleDenominator = 8;
    (void)decodeImage(testing::makePng(40, 30), reduced);  // the pools and tables, outside the window
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const Image small = decodeImage(png, reduced);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(small.width(), 750);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

}  // namespace
}  // namespace quorvel
