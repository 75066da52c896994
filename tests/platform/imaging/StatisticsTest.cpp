/*
 * Checks channel averages and histograms on pictures small enough to work out by hand, including
 * values outside 0...1 and regions that miss the picture.
 */
#include "ImagingTestSupport.hpp"
#include "platform/imaging/Statistics.hpp"

using namespace quorvel;
using namespace quorvel::imaging;
using namespace quorvel::test;

TEST(Statistics, AreaAverageOverExtentAndRegion) {
    const Image img = imageFromRows({{0, 1, 2, 3}, {4, 5, 6, -7}}, 1, 10, 10);
    const auto all = areaAverage(img);
    ASSERT_TRUE(all);
    // The eight values sum to 14, and 14 / 8 = 1.75; the -7 counts in full, unclamped.
    EXPECT_FLOAT_EQ((*all)[0], 1.75f);
    EXPECT_FLOAT_EQ((*all)[3], 1.0f);  // no alpha channel reads as opaque
    const auto right = areaAverage(img, Rect{12, 10, 2, 1});  // bottom row, last two
    EXPECT_FLOAT_EQ((*right)[0], -0.5f);
    EXPECT_FALSE(areaAverage(img, Rect{0, 0, 5, 5}));
    EXPECT_FALSE(areaAverage(Image{}));
}

TEST(Statistics, HistogramEdgeBins) {
    const float eps = 1e-6f;
    const Image img = imageFromRows({{-0.1f, 0.0f, 1.0f / 128 - eps, 1.0f / 128, 0.5f, 1.0f - eps, 1.0f, 1.5f}});
    const auto h = areaHistogram(img, 128);
    ASSERT_EQ(h.size(), 512u);
    // Bins are interleaved by channel, so red of bin 64 sits at index 256.
    auto red = [&](int bin) { return h[bin * 4]; };
    // -0.1, 0 and the value just under 1/128 share bin 0, while 1/128 itself opens bin 1.
    EXPECT_FLOAT_EQ(red(0), 3.0f / 8);
    EXPECT_FLOAT_EQ(red(1), 1.0f / 8);
    EXPECT_FLOAT_EQ(red(64), 1.0f / 8);
    EXPECT_FLOAT_EQ(red(127), 3.0f / 8);
    EXPECT_FLOAT_EQ(h[127 * 4 + 3], 1.0f);  // alpha of 1 lands in the top bin
    float sum = 0;
    for (int b = 0; b < 128; ++b) sum += h[b * 4 + 1];
    EXPECT_NEAR(sum, 1.0f, 1e-6);

    // A black image puts everything into bin 0.
    const auto black = areaHistogram(constant(100, 80, 3, 0.0f), 128, 1.0);
    EXPECT_FLOAT_EQ(black[0], 1.0f);
    EXPECT_FLOAT_EQ(black[2], 1.0f);
}
