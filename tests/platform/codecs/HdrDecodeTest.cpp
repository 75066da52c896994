/*
 * Decodes generated HEICs of grey HDR patches twice, once with the default options, which tone
 * map, and once with tone mapping off, and compares the patch means of both results. The linear
 * decode is held to absolute values at white and peak, the mapped one to its range, its order and
 * a few anchor points. The same checks run for both transfer curves.
 */
#include "platform/codecs/ImageDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

// Mean of each channel over the middle of patch `index` in a row of square patches.
std::array<double, 3> patchMean(const Image& image, int index, int patch) {
    // Only the middle half of the patch counts in each direction, which keeps colour bleeding from
    // neighbouring patches by lossy coding out of the mean. A patch of 64 uses offsets 16 to 47.
    // The patch must be at least 2 pixels wide, or n stays 0.
    std::array<double, 3> sum{};
    int n = 0;
    for (int r = patch / 4; r < patch * 3 / 4; ++r)
        for (int x = index * patch + patch / 4; x < index * patch + patch * 3 / 4; ++x, ++n)
            for (int c = 0; c < 3; ++c) sum[c] += image.scanline(r)[x * image.channels() + c];
    for (double& s : sum) s /= n;
    return sum;
}

// Grey HDR patches at known signal levels. Reference white (203 nits: PQ 0.5806, HLG 0.75
// on a 1000-nit display) is 1 in the linear signal and the 1000-nit peak (PQ 0.7518, HLG 1)
// is 1000/203; tone mapping folds everything into 0...1 and keeps the order.
TEST(CodecDecode, HdrHeicIsLinearOrToneMappedIntoStandardRange) {
    const struct {
        int transfer;
        std::vector<double> levels;
        // Indices into levels, which must rise from patch to patch for the order checks below.
        int midGrey, white, peak;
        const char* name;
    } cases[] = {
        {testing::HdrHeicOptions::pq, {0.2, 0.3805, 0.5806, 0.65, 0.7518}, 1, 2, 4, "PQ"},
        {testing::HdrHeicOptions::hlg, {0.2, 0.38, 0.75, 0.85, 1.0}, 1, 2, 4, "HLG"},
    };
    // About 4.93, so the 4% tolerance below accepts roughly 4.73 to 5.12.
    const double peakLinear = 1000.0 / 203.0;
    for (const auto& c : cases) {
        testing::HdrHeicOptions options;
        options.transferCharacteristics = c.transfer;
        options.greyLevels = c.levels;
        const testing::Bytes bytes = testing::makeHdrHeic(options);
        const Image mapped = decodeImage(bytes);
        DecodeOptions keep;
        keep.toneMapHDRToSDR = false;
        const Image linear = decodeImage(bytes, keep);
        ASSERT_EQ(mapped.width(), options.patchSize * int(c.levels.size())) << c.name;

        // Starting from 0 requires even the darkest patch to be above black. Growth must be
        // strict, so highlights clipped to one value would fail.
        double previousMapped = 0.0, previousLinear = 0.0;
        for (int i = 0; i < int(c.levels.size()); ++i) {
            const auto m = patchMean(mapped, i, options.patchSize);
            const auto l = patchMean(linear, i, options.patchSize);
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_TRUE(std::isfinite(m[ch]) && std::isfinite(l[ch])) << c.name << " patch " << i;
                EXPECT_GE(m[ch], 0.0) << c.name << " patch " << i;
                EXPECT_LE(m[ch], 1.0) << c.name << " patch " << i;
                EXPECT_NEAR(m[ch], m[0], 0.01) << c.name << " grey stays grey, patch " << i;
                EXPECT_LE(m[ch], l[ch] + 1e-4) << c.name << " tone mapping only compresses, patch " << i;
            }
            EXPECT_GT(m[1], previousMapped) << c.name << " brighter input, brighter output, patch " << i;
            EXPECT_GT(l[1], previousLinear) << c.name << " patch " << i;
            previousMapped = m[1];
            previousLinear = l[1];
        }
        EXPECT_NEAR(patchMean(linear, c.white, options.patchSize)[1], 1.0, 0.04) << c.name;
        EXPECT_NEAR(patchMean(linear, c.peak, options.patchSize)[1], peakLinear, peakLinear * 0.04) << c.name;
        const double midGrey = patchMean(mapped, c.midGrey, options.patchSize)[1];
        EXPECT_GT(midGrey, 0.08) << c.name;
        EXPECT_LT(midGrey, 0.3) << c.name;
        EXPECT_GT(patchMean(mapped, c.peak, options.patchSize)[1], 0.9) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
