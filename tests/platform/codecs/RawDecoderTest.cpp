/*
 * Decodes generated DNG files with known patch colours and checks colour, size, orientation,
 * exposure, white balance and size limits, along with the version choice and the white balance
 * model. openDng turns options into a filter, a test changes filter->settings, and outputImage
 * then decodes with them, so settings have to be in place before that call. patchMean reduces a
 * patch to one colour that can be held against the options. The final test decodes each file by
 * two half-size paths and demands identical values.
 */
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/codecs/WhiteBalance.hpp"
#include "platform/codecs/detail/FormatHeaders.hpp"
#include "platform/imaging/Geometry.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quorvel {
namespace {

// Mean of a 9x9 block at the centre of patch (column, row) of the generated DNG.
std::array<double, 3> patchMean(const Image& image, const testing::DngOptions& o, int pc, int pr, double scale = 1.0) {
    // The centre is found at full size and then scaled: with 4 patches across 128 pixels, column 1
    // has its centre at 1.5 x 32 = 48, or 24 at scale 0.5. The block reaches 4 pixels to each
    // side, so a patch must still be about 9 pixels wide and high after scaling, or its neighbours
    // leak into the mean.
    const int cx = int(((pc + 0.5) * (o.width / o.patchColumns)) * scale);
    const int cy = int(((pr + 0.5) * (o.height / o.patchRows)) * scale);
    std::array<double, 3> sum{};
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += image.scanline(y)[x * 3 + c];
    // 81 is the number of pixels in the 9x9 block.
    for (double& s : sum) s /= 81.0;
    return sum;
}

std::unique_ptr<RawFilter> openDng(const testing::DngOptions& o) {
    // One decoder serves all calls, while each call gets a filter with settings of its own. The
    // file bytes are a temporary, so the filter has to keep them for the decode that comes later.
    static const auto decoder = makeLibRawDecoder();
    return decoder->makeFilter(testing::makeDng(o), ImageType::dng);
}

TEST(RawDecoder, DngDecodesToItsPatchesWithinOnePercent) {
    const testing::DngOptions o;
    for (const char* version : {"9", "8"}) {
        // Two versions with recovery off and on make four decodes, and all of them must hit the
        // same patch values.
        for (bool highlightRecovery : {false, true}) {
            auto filter = openDng(o);
            EXPECT_EQ(filter->nativeSize(), (PixelSize{128, 96}));
            filter->settings.decoderVersion = version;
            filter->settings.highlightRecoveryEnabled = highlightRecovery;
            const Image image = filter->outputImage();
            ASSERT_EQ(image.width(), 128);
            ASSERT_EQ(image.height(), 96);
            for (int pr = 0; pr < o.patchRows; ++pr)
                for (int pc = 0; pc < o.patchColumns; ++pc) {
                    const auto want = o.patches[std::size_t(pr * o.patchColumns + pc)];
                    const auto got = patchMean(image, o, pc, pr);
                    // The tolerance is one percent plus a small floor, which keeps very dark
                    // channels from needing a near-exact match: 0.0051 for a value of 0.5, 0.0011
                    // for 0.1.
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(got[c], want[c], 0.01 * want[c] + 1e-4)
                            << "version " << version << " recovery " << highlightRecovery << " patch " << pc << "," << pr << " c" << c;
                }
        }
    }
}

TEST(RawDecoder, AsShotWhiteIsDaylight) {
    // The generated camera's as-shot neutral is D65: about 6500 K, slightly green of the locus.
    auto filter = openDng(testing::DngOptions{});
    EXPECT_NEAR(filter->settings.neutralTemperature, 6504, 60);
    EXPECT_GT(filter->settings.neutralTint, 5);
    EXPECT_LT(filter->settings.neutralTint, 15);
}

TEST(RawDecoder, HigherTemperatureWarmsAndTintGoesMagenta) {
    const testing::DngOptions o;
    // Opens a new filter for each call, so the shifts are added to the as-shot values and not to
    // those of an earlier call.
    auto decodeGrey = [&](double dT, double dTint) {
        auto filter = openDng(o);
        filter->settings.neutralTemperature += dT;
        filter->settings.neutralTint += dTint;
        return patchMean(filter->outputImage(), o, 0, 0);
    };
    const auto neutral = decodeGrey(0, 0);
    const auto warmer = decodeGrey(2000, 0);
    const auto cooler = decodeGrey(-2000, 0);
    // Dividing red by blue cancels overall brightness. A higher neutral temperature tells the
    // decoder the light was bluer, which it offsets by warming the picture; the ratio must move by
    // at least ten percent either way.
    EXPECT_GT(warmer[0] / warmer[2], neutral[0] / neutral[2] * 1.1);
    EXPECT_LT(cooler[0] / cooler[2], neutral[0] / neutral[2] / 1.1);
    const auto magenta = decodeGrey(0, 30);
    // Magenta means less green relative to red and blue. Only the direction is checked, not the
    // amount.
    EXPECT_LT(magenta[1] / (magenta[0] + magenta[2]), neutral[1] / (neutral[0] + neutral[2]));
}

TEST(RawDecoder, ExposureIsAGainThatKeepsHeadroom) {
    const testing::DngOptions o;
    auto filter = openDng(o);
    // Exposure counts in stops, so 1.0 doubles linear values: 0.8 becomes 1.6, which must not be
    // clipped at 1.
    filter->settings.exposure = 1.0;
    const auto bright = patchMean(filter->outputImage(), o, 3, 0);  // the 0.8 grey patch
    for (double v : bright) EXPECT_NEAR(v, 1.6, 0.016);
}

TEST(RawDecoder, OrientationTurnsTheDecodedPictureUpright) {
    // Demosaicing runs on the stored sensor rows; only the hand-over turns the picture.
    const Image stored = openDng(testing::DngOptions{})->outputImage();
    // Orientation 1 is the stored picture itself, so the loop starts at 2. From 5 on the sides
    // swap, and 128x96 becomes 96x128.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        testing::DngOptions o;
        o.orientation = orientation;
        auto filter = openDng(o);
        EXPECT_EQ(filter->properties().orientation, orientation);
        const Image got = filter->outputImage();
        const Image want = imaging::oriented(stored, orientation);
        // Sizes are asserted before the pixels because the loops below index both pictures by the
        // wanted size.
        ASSERT_EQ(got.width(), want.width()) << orientation;
        ASSERT_EQ(got.height(), want.height()) << orientation;
        for (int y = 0; y < want.height(); ++y)
            for (int i = 0; i < want.width() * 3; ++i)
                ASSERT_NEAR(got.scanline(y)[i], want.scanline(y)[i], 1e-6) << "orientation " << orientation << " row " << y;
    }
}

TEST(RawDecoder, HalfSizeIsFastPathAtHalfTheSize) {
    const testing::DngOptions o;
    auto filter = openDng(o);
    filter->settings.scaleFactor = 0.5;
    const Image image = filter->outputImage();
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);
    // The same scale goes to patchMean, otherwise it would look for the patch at its full-size
    // position.
    const auto got = patchMean(image, o, 1, 0, 0.5);
    EXPECT_NEAR(got[0], 0.5, 0.005);
    EXPECT_NEAR(got[2], 0.1, 0.001);
}

TEST(RawDecoder, OversizeNativeSizeFailsBeforeUnpacking) {
    testing::DngOptions o;
    // 40000 is above the 32768 allowed per side. Opening the file and reading its native size
    // still work; the limit applies when a decode is asked for.
    o.declaredSize = std::array<std::uint32_t, 2>{40000, 40000};
    auto filter = openDng(o);  // the header alone opens
    EXPECT_EQ(filter->nativeSize(), (PixelSize{40000, 40000}));
    try {
        filter->outputImage();
        FAIL() << "decoded an oversize RAW";
    } catch (const CodecError& e) {
        // Unpacking would have failed on the missing data with another error.
        EXPECT_EQ(e.kind(), CodecErrorKind::invalidDimensions);
    }
}

TEST(RawDecoder, VersionChoice) {
    // Lists run from oldest to newest. "8" is preferred over a newer version only for a preview,
    // of a file that is not DNG, when the newest is "9" and "8" is offered; rows two to five each
    // drop one of these conditions.
    const std::vector<std::string> both{"8", "9"};
    const struct {
        std::vector<std::string> supported;
        bool previewSized, isDNG;
        std::optional<std::string> want;
    } cases[] = {
        {both, true, false, "8"},           // preview of a camera RAW: the fast version
        {both, false, false, "9"},          // full size: the newest
        {both, true, true, "9"},            // DNG always the newest
        {{"9"}, true, false, "9"},          // no "8" offered
        {{"7", "8"}, true, false, "8"},     // newest is not "9": newest
        {{}, false, false, std::nullopt},   // nothing offered
    };
    for (const auto& c : cases) EXPECT_EQ(chooseDecoderVersion(c.supported, c.previewSized, c.isDNG), c.want);
}

TEST(RawDecoder, UnsupportedKnobsAreReportedAsSuch) {
    const RawCapabilities caps = openDng(testing::DngOptions{})->capabilities();
    EXPECT_TRUE(caps.highlightRecovery);
    EXPECT_TRUE(caps.luminanceNoiseReduction);
    EXPECT_TRUE(caps.colorNoiseReduction);
    // These are joined in one check, so a knob that gains support has to be taken out of it and
    // expected true on its own.
    EXPECT_FALSE(caps.sharpness || caps.detail || caps.moireReduction || caps.contrast || caps.extendedDynamicRange);
}

TEST(PixelLimits, BoundsAreInclusive) {
    // Both a side limit and an area limit apply. 32768 x 3906 = 127,991,808 pixels passes, while
    // 11314 x 11314 = 128,006,596 fails although its sides are short. A zero side is refused as
    // well.
    const struct {
        std::int64_t w, h;
        bool ok;
    } cases[] = {{32768, 3906, true}, {32768, 3907, false}, {32769, 1, false}, {1, 1, true},
                 {0, 10, false},      {11314, 11314, false}, {32768, 32768, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(withinPixelLimits(c.w, c.h), c.ok) << c.w << "x" << c.h;
        // The two functions must agree: a size that withinPixelLimits refuses makes
        // checkedPixelSize throw.
        if (!c.ok) {
            EXPECT_THROW(checkedPixelSize(c.w, c.h), CodecError);
        }
    }
}

TEST(WhiteBalanceModel, TemperatureAndTintRoundTrip) {
    // The elements must all be pairs of double, or the type of the braced list cannot be deduced.
    for (auto [t, tint] : {std::pair{2500.0, 0.0}, std::pair{3200.0, 15.0}, std::pair{5500.0, -20.0},
                           std::pair{6500.0, 10.0}, std::pair{12000.0, 5.0}}) {
        // Goes to chromaticity and back, so an error in either direction shows unless both share
        // it. The temperature may drift by 0.2 percent, which is 13 K at 6500 K.
        const auto back = whitebalance::temperatureTintOf(whitebalance::chromaticityOf({t, tint}));
        EXPECT_NEAR(back.temperature, t, t * 0.002);
        EXPECT_NEAR(back.tint, tint, 0.2);
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Half-size decodes of a plain Bayer DNG read LibRaw's raw buffer directly; the picture must
// be exactly the one LibRaw's own half-size processing gives, whatever the size, levels,
// white balance, exposure, orientation and further scaling.
TEST(RawDecoderHalfSize, ReadingTheRawBufferDirectlyGivesLibRawsOwnPicture) {
    // The mosaic lists the 2x2 colour block row by row, with 0 for red, 1 for green and 2 for
    // blue. Cases that leave it out get red-green over green-blue; {1, 0, 2, 1} starts with green
    // and has red beside it.
    struct Case {
        const char* name;
        int width, height, black, white, orientation;
        std::array<double, 3> gain;
        double scale, exposure, warmer;
        std::array<std::uint8_t, 4> mosaic = {0, 1, 1, 2};
    } cases[] = {
        {"even size", 256, 192, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.5, 0.0, 0},
        {"odd width and height", 257, 191, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.5, 0.0, 0},
        {"no black level", 128, 96, 0, 4095, 1, {0.6, 1.0, 0.9}, 0.5, 0.0, 0},
        {"high black, low white", 128, 96, 2048, 4095, 1, {0.9, 1.0, 0.3}, 0.5, 0.0, 0},
        {"turned right", 130, 98, 256, 16383, 6, {0.5, 1.0, 0.7}, 0.5, 0.0, 0},
        {"upside down", 130, 98, 256, 16383, 3, {0.5, 1.0, 0.7}, 0.5, 0.0, 0},
        {"turned left, scaled further", 200, 150, 256, 16383, 8, {0.5, 1.0, 0.7}, 0.25, 0.0, 0},
        {"exposure and a warmer white", 128, 96, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.5, 1.5, 800},
        {"wider than a conversion piece, odd blocks", 1046, 66, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.5, 0.0, 0},
        {"blue first", 130, 98, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.5, 0.0, 0, {2, 1, 1, 0}},
        {"green first, red beside it, mirrored", 130, 98, 256, 16383, 2, {0.5, 1.0, 0.7}, 0.5, 0.0, 0, {1, 0, 2, 1}},
        {"green first, blue beside it, turned", 130, 98, 256, 16383, 5, {0.5, 1.0, 0.7}, 0.5, 0.0, 0, {1, 2, 0, 1}},
        // Below half size the conversion feeds the shrink row by row.
        {"panorama, shrunk a little further", 1202, 302, 256, 16383, 1, {0.5, 1.0, 0.7}, 0.43, 0.0, 0},
        {"portrait, shrunk, upside down", 302, 454, 256, 16383, 3, {0.5, 1.0, 0.7}, 0.37, 0.0, 0},
        {"odd size, shrunk, mirrored", 331, 207, 256, 16383, 2, {0.5, 1.0, 0.7}, 0.3, 0.0, 0, {1, 0, 2, 1}},
        {"shrunk to a sliver", 260, 40, 256, 16383, 4, {0.5, 1.0, 0.7}, 0.02, 0.0, 0},
    };
    // The argument caps the decode at three threads; splitting the work must not change a value.
    const auto decoder = makeLibRawDecoder(3);
    auto decode = [&](const SharedBytes& dng, const Case& c, bool direct) {
        // This switch belongs to no filter, so it is set before the filter is made and turned back
        // on after the decode. Left off, it would send later half-size decodes down LibRaw's path.
        codecs::detail::setDirectHalfSizeRaw(direct);
        auto filter = decoder->makeFilter(dng, ImageType::dng);
        filter->settings.scaleFactor = c.scale;
        filter->settings.exposure = c.exposure;
        filter->settings.neutralTemperature += c.warmer;
        Image image = filter->outputImage();
        codecs::detail::setDirectHalfSizeRaw(true);
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DngOptions o;
        o.width = c.width;
        o.height = c.height;
        o.blackLevel = c.black;
        o.whiteLevel = c.white;
        o.orientation = c.orientation;
        o.cameraGain = c.gain;
        o.cfaPattern = c.mosaic;
        // Both decodes read this one buffer, so the path taken is the only difference between
        // them.
        const SharedBytes dng = shareBytes(testing::makeDng(o));
        const Image direct = decode(dng, c, true);
        const Image libraw = decode(dng, c, false);
        // Two empty pictures would agree in size and skip the loops, passing without comparing
        // anything.
        ASSERT_FALSE(direct.isEmpty());
        ASSERT_EQ(direct.width(), libraw.width());
        ASSERT_EQ(direct.height(), libraw.height());
        // Values are compared exactly, with no tolerance, so even a reordered floating-point step
        // in one path can fail here.
        for (int y = 0; y < direct.height(); ++y)
            for (int i = 0; i < direct.width() * 3; ++i)
                ASSERT_EQ(direct.scanline(y)[i], libraw.scanline(y)[i]) << "row " << y << ", value " << i;
    }
}

}  // namespace
}  // namespace quorvel
