// Histogram: bins on encoded values, the sampled copy, the clipping overlay and cancellation.
#include "render/Histogram.hpp"

#include "platform/imaging/Color.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace quorvel {
namespace {

// An encoded picture of one colour.
Image solid(int width, int height, Color color) { return Image::filled(Rect{0, 0, double(width), double(height)}, 3, color); }

// Places `pixel` at column 1, row 1 of an otherwise mid-grey 4 x 4 encoded picture.
Image greyWith(Color pixel) {
    // Three channels, so the alpha of `pixel` is never read. Rows are written from the top here,
    // while `at` counts y from the bottom, so row 1 of 4 is read back at y = 4 - 1 - 1 = 2.
    ImageBuilder b(4, 4, 3);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) b.scanline(r)[i * 3 + c] = (r == 1 && i == 1) ? pixel[std::size_t(c)] : 0.5f;
    return std::move(b).build(0, 0);
}

TEST(Histogram, EncodedMidGreyLandsInBin64) {
    // Encoded 128/255 is linear 0.216, which would land in bin 27 if measured as it is.
    const float linear = float(imaging::color::srgbDecode(128.0 / 255));
    // This picture holds linear 0.216, so encodedPicture has to raise it back to 128/255 = 0.502
    // before binning. The preview below holds the byte 128 already, and both routes must meet in
    // the same bin.
    const Image linearGrey = solid(40, 30, Color{linear, linear, linear, 1});
    DraftPreview preview{std::vector<std::uint8_t>(40 * 30 * 4, 128), 40, 30, 0, {}};
    struct Case {
        const char* label;
        Image encoded;
    } cases[] = {{"linear picture", Histogram::encodedPicture(linearGrey)},
                 {"8-bit preview of 128", Histogram::encodedPicture(preview)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Histogram h = Histogram::compute(c.encoded, {}).histogram;
        for (const auto* bins : {&h.red, &h.green, &h.blue, &h.luma}) {
            ASSERT_EQ(bins->size(), 128u);
            // 0.502 x 128 bins = 64.25, hence index 64. With one colour the whole share of 1 sits
            // in that bin, for the luma as well as for the three channels.
            EXPECT_FLOAT_EQ((*bins)[64], 1.0f);
        }
        EXPECT_FLOAT_EQ(h.peak, 1.0f);
    }
}

TEST(Histogram, SharesAddUpAndSmallPicturesAreMeasuredAtTheirOwnSize) {
    // One white pixel in 100 x 80 black keeps its exact share: no resampling below 256.
    ImageBuilder b(100, 80, 3);
    std::fill(b.data(), b.data() + 100 * 80 * 3, 0.0f);
    // The samples are interleaved, so column 20 starts at 20 x 3. Writing all three channels makes
    // the pixel white, which keeps the red, green, blue and luma shares alike.
    for (int c = 0; c < 3; ++c) b.scanline(10)[20 * 3 + c] = 1.0f;
    const Histogram h = Histogram::compute(std::move(b).build(0, 0), {}).histogram;
    // White is 1.0 x 128 = 128, one past the last index, so the top value has to be folded into
    // bin 127.
    EXPECT_FLOAT_EQ(h.red[127], 1.0f / 8000);
    EXPECT_FLOAT_EQ(h.luma[0], 7999.0f / 8000);
    // The start value 0.0 makes the sum a double, so adding up 128 floats brings in no float
    // rounding of its own.
    EXPECT_NEAR(std::accumulate(h.green.begin(), h.green.end(), 0.0), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(h.peak, 7999.0f / 8000);
}

TEST(Histogram, OverlayPaintsShadowsBlueAndHighlightsRed) {
    enum Paint { clear, blue, red };
    // One channel is enough to clip: at or below 0.01 counts as shadow, above 0.99 as highlight.
    // Pure red (1, 0, 0) meets both tests, and the switches then decide which paint is left.
    struct Case {
        const char* label;
        Color pixel;
        Histogram::Clipping clipping;
        Paint expected;
    } cases[] = {
        {"dark green channel", {0.5f, 0.005f, 0.5f, 1}, {true, true}, blue},
        {"exactly 0.01 is still shadow", {0.01f, 0.5f, 0.5f, 1}, {true, false}, blue},
        {"bright red channel", {0.995f, 0.5f, 0.5f, 1}, {true, true}, red},
        {"exactly 0.99 is no highlight", {0.99f, 0.5f, 0.5f, 1}, {false, true}, clear},
        {"pure red is both: red wins", {1, 0, 0, 1}, {true, true}, red},
        {"pure red, shadows only", {1, 0, 0, 1}, {true, false}, blue},
        {"dark, highlights only", {0.5f, 0.005f, 0.5f, 1}, {false, true}, clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<Image> overlay = Histogram::clippingImage(greyWith(c.pixel), c.clipping);
        ASSERT_TRUE(overlay.has_value());
        ASSERT_EQ(overlay->channels(), 4);
        const int y = 2;  // row 1 from the top of 4
        // The values fit colours premultiplied by an alpha of 0.85: red is 1 x 0.85, and the blue
        // paint is (0, 0.2, 1) x 0.85. An unpainted pixel is zero in all four channels.
        const Color expected = c.expected == blue  ? Color{0, 0.17f, 0.85f, 0.85f}
                               : c.expected == red ? Color{0.85f, 0, 0, 0.85f}
                                                   : Color{0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(overlay->at(1, y, k), expected[std::size_t(k)], 1e-5) << k;
        EXPECT_FLOAT_EQ(overlay->at(3, 0, 3), 0.0f);  // mid-grey stays clear
    }
}

TEST(Histogram, BlackIsAllInBinZeroAndAllBlueWithShadowsOn) {
    const Histogram::Analysis a = Histogram::compute(solid(64, 48, Color{0, 0, 0, 1}), {true, false});
    EXPECT_FLOAT_EQ(a.histogram.red[0], 1.0f);
    EXPECT_FLOAT_EQ(a.histogram.luma[0], 1.0f);
    EXPECT_FLOAT_EQ(a.histogram.peak, 1.0f);
    ASSERT_TRUE(a.overlay.has_value());
    // Index 2 is blue. The two opposite corners of the 64 x 48 picture show that the overlay
    // reaches its full extent.
    EXPECT_FLOAT_EQ(a.overlay->at(0, 0, 2), 0.85f);
    EXPECT_FLOAT_EQ(a.overlay->at(63, 47, 2), 0.85f);
}

TEST(Histogram, OverlaySizeAndTheSwitchesOff) {
    // The longer side 2048 comes down to 1024, a factor of 0.5, so 1024 becomes 512. The 300 x 200
    // picture below is not enlarged.
    EXPECT_EQ(Histogram::clippingImage(solid(2048, 1024, Color{1, 1, 1, 1}), {false, true})->extent(),
              (Rect{0, 0, 1024, 512}));
    EXPECT_EQ(Histogram::clippingImage(solid(300, 200, Color{1, 1, 1, 1}), {false, true})->extent(),
              (Rect{0, 0, 300, 200}));
    // Switches off: the histogram still comes, no overlay, and the overlay call starts nothing.
    const Histogram::Analysis a = Histogram::analysis(solid(8, 8, Color{1, 1, 1, 1}), {}).get();
    EXPECT_FLOAT_EQ(a.histogram.blue[127], 1.0f);
    EXPECT_FALSE(a.overlay.has_value());
    EXPECT_FALSE(Histogram::clippingOverlay(solid(8, 8, Color{1, 1, 1, 1}), {}).valid());
}

TEST(Histogram, ACancelledCallEndsWithoutAResult) {
    std::stop_source stop;
    // Stopping before the calls start keeps the test free of timing: both calls meet a token that
    // is already stopped and must throw instead of returning a partial result.
    stop.request_stop();
    EXPECT_THROW(Histogram::compute(solid(8, 8, Color{}), {true, true}, stop.get_token()), TaskCancelled);
    EXPECT_THROW(Histogram::clippingImage(solid(8, 8, Color{}), {true, true}, stop.get_token()), TaskCancelled);
    const auto overlay = Histogram::clippingOverlay(solid(8, 8, Color{}), {true, false});
    // The cancel comes before the get, which must then report it as TaskCancelled rather than hand
    // back an overlay.
    overlay.cancel();
    EXPECT_THROW(overlay.get(), TaskCancelled);
}

}  // namespace
}  // namespace quorvel
