/*
 * Checks the decoders and encoders against pictures generated in memory, so no sample files are
 * needed. The decode tests hand generated bytes to decodeImage and compare the linear samples with
 * the known pattern, a second decode or a turned reference. The encode tests go full circle: a
 * linear image and optional metadata are encoded, then the bytes are read back through
 * readImageProperties for their tags and, in several tests, through decodeImage for their pixels.
 * Tolerances are tight for lossless formats and wide for lossy ones. The tests share only small
 * helpers and no state; one of them writes to disk, in a temporary directory it removes at the
 * end.
 */
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace quorvel {
namespace {

using imaging::color::srgbEncode;

// Encoded 0...255 value of channel c at (column, row from the top).
double encodedAt(const Image& image, int column, int rowFromTop, int c) {
    // Decoded samples are linear, so they are sRGB-encoded before scaling to 0...255. Stepping by
    // channels() keeps the index right for pictures with alpha too.
    return srgbEncode(image.scanline(rowFromTop)[column * image.channels() + c]) * 255.0;
}

// Samples four points: both top corners, one near the bottom left and one just past the centre.
// For 40 x 30 these are (0,0), (39,0), (5,28) and (23,18), so a flip or a quarter turn shows as
// wrong colours. The image must be at least 6 pixels wide and 2 high, or the third point falls
// outside it.
void expectPattern(const Image& image, double tolerance, const char* what) {
    const testing::Rgb8 expected = testing::testPattern(image.width(), image.height());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{image.width() - 1, 0}, std::pair{5, image.height() - 2},
                        std::pair{image.width() / 2 + 3, image.height() / 2 + 3}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(encodedAt(image, x, y, c), expected.at(x, y)[c], tolerance) << what << " at " << x << "," << y << " c" << c;
}

TEST(CodecDecode, EveryFormatDecodesToThePattern) {
    // A tolerance of 0.51 leaves half an 8-bit level for rounding and nothing for coding loss; the
    // JPEG and HEIC cases get 6 and 14 levels because their coding is lossy.
    const struct {
        testing::Bytes bytes;
        double tolerance;
        const char* name;
    } cases[] = {
        {testing::makeJpeg(testing::JpegOptions{64, 48, 98}), 6, "jpeg"},
        {testing::makeProgressiveJpeg(64, 48, 98), 6, "jpeg progressive"},
        {testing::makePng(40, 30), 0.51, "png8"},
        {testing::makePng(40, 30, true, true), 0.51, "png16 alpha"},
        {testing::makeTiff(40, 30), 0.51, "tiff8"},
        {testing::makeTiff(40, 30, true), 0.51, "tiff16"},
        {testing::makeWebp(40, 30), 0.51, "webp"},
        {testing::makeHeic(64, 48, 95), 14, "heic"},
    };
    for (const auto& c : cases) {
        const Image image = decodeImage(c.bytes);
        EXPECT_EQ(image.extent(), (Rect{0, 0, double(image.width()), double(image.height())})) << c.name;
        expectPattern(image, c.tolerance, c.name);
    }
}

TEST(CodecDecode, SixteenBitPngHonoursItsProfile) {
    // The same Display P3 samples at 8 and 16 bits must reach the same working colours; the
    // top-right pixel (full red, no green) lies outside sRGB, so ignoring the profile shows.
    const auto& p3 = codecs::detail::displayP3Profile();
    const Image eight = decodeImage(testing::makeTaggedPng(40, 30, false, p3));
    const Image sixteen = decodeImage(testing::makeTaggedPng(40, 30, true, p3));
    ASSERT_EQ(sixteen.channels(), 3);
    // Sample 39 * 3 is the red of the last pixel in the first row. Working values are not clamped
    // to 1, so a colour beyond sRGB shows up as red above 1.
    EXPECT_GT(eight.scanline(0)[39 * 3], 1.1f);
    for (int r : {0, 14, 29})
        for (int i = 0; i < 40 * 3; ++i) EXPECT_NEAR(sixteen.scanline(r)[i], eight.scanline(r)[i], 1e-3) << r << "," << i;
}

TEST(CodecDecode, SixteenBitPngWithoutColorChunksIsSrgb) {
    // With no gAMA, sRGB or iCCP chunk the samples are sRGB at any depth, so the 16-bit ramp
    // must land where the 8-bit one does (a 2.2 power curve puts level 20 near 12).
    const Image eight = decodeImage(testing::makeGreyRampPng(false));
    const Image sixteen = decodeImage(testing::makeGreyRampPng(true));
    // These two checks must stop the test, because the loops below read 256 * 3 samples from each
    // row.
    ASSERT_EQ(sixteen.width(), 256);
    ASSERT_EQ(sixteen.channels(), 3);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 256 * 3; ++i) {
            // i counts interleaved samples, so i / 3 is the column and also the level expected
            // there: samples 60, 61 and 62 all belong to level 20.
            EXPECT_NEAR(srgbEncode(sixteen.scanline(y)[i]) * 255.0, i / 3, 0.01) << "level " << i / 3;
            EXPECT_NEAR(srgbEncode(sixteen.scanline(y)[i]) * 255.0, srgbEncode(eight.scanline(y)[i]) * 255.0, 1.0) << "level " << i / 3;
        }
}

TEST(CodecDecode, OrientationIsAppliedOnRequest) {
    testing::JpegOptions o{64, 48, 98};
    o.exif = testing::ExifFields{};
    o.exif->orientation = 6;  // stored picture needs a quarter turn clockwise
    // Orientation is only a tag here: the coded picture stays 64 x 48, and the decoder has to turn
    // it to 48 x 64.
    const testing::Bytes jpeg = testing::makeJpeg(o);
    const Image upright = decodeImage(jpeg);
    ASSERT_EQ(upright.width(), 48);
    ASSERT_EQ(upright.height(), 64);
    // The stored bottom-left pixel (no red, full green, low blue) becomes the top-left.
    EXPECT_NEAR(encodedAt(upright, 0, 0, 0), 0, 6);
    EXPECT_NEAR(encodedAt(upright, 0, 0, 1), 255, 6);
    EXPECT_NEAR(encodedAt(upright, 0, 0, 2), 64, 6);
    DecodeOptions asStored;
    asStored.applyOrientation = false;
    EXPECT_EQ(decodeImage(jpeg, asStored).width(), 64);
}

TEST(CodecDecode, TiffOrientationsTurnLikeTheImageLayer) {
    // 8-bit and 16-bit TIFFs take different read paths; both must hand over the stored rows
    // untouched so that the turn is applied exactly once.
    for (bool sixteen : {false, true}) {
        // Without Exif fields the file asks for no turn, so this decode serves as the reference
        // that imaging::oriented turns for each orientation.
        const Image stored = decodeImage(testing::makeTiff(12, 8, sixteen));
        for (int orientation = 1; orientation <= 8; ++orientation) {
            testing::ExifFields exif;
            exif.orientation = orientation;
            const Image got = decodeImage(testing::makeTiff(12, 8, sixteen, exif));
            const Image want = imaging::oriented(stored, orientation);
            // Orientations 5 to 8 swap the sides, making 12 x 8 into 8 x 12. The sizes are
            // asserted first because the loops below index both images by the expected size.
            ASSERT_EQ(got.width(), want.width()) << orientation;
            ASSERT_EQ(got.height(), want.height()) << orientation;
            for (int y = 0; y < want.height(); ++y)
                for (int i = 0; i < want.width() * 3; ++i)
                    ASSERT_NEAR(got.scanline(y)[i], want.scanline(y)[i], 1e-4)
                        << (sixteen ? "16" : "8") << "-bit orientation " << orientation << " row " << y;
        }
    }
}

TEST(CodecDecode, JpegScalesInTheDct) {
    const testing::Bytes jpeg = testing::makeJpeg(testing::JpegOptions{64, 48, 95});
    DecodeOptions quarter;
    // Each side is divided by the denominator: 64 x 48 becomes 16 x 12.
    quarter.scaleDenominator = 4;
    const Image small = decodeImage(jpeg, quarter);
    EXPECT_EQ(small.width(), 16);
    EXPECT_EQ(small.height(), 12);
    // PNG has no DCT to scale in, yet the option must have the same effect: 40 / 2 = 20.
    DecodeOptions png;
    png.scaleDenominator = 2;
    EXPECT_EQ(decodeImage(testing::makePng(40, 30), png).width(), 20);
}

TEST(CodecDecode, GeneratedHeicHasNoAuxiliaryImages) {
    // A HEIC without auxiliary pictures and a type other than HEIF must both give an empty list,
    // not an exception.
    EXPECT_TRUE(readAuxiliaryImages(testing::makeHeic(64, 48)).empty());
    EXPECT_TRUE(readAuxiliaryImages(testing::makePng(4, 4)).empty());
}

// Orientation and pixel dimensions here disagree on purpose with the pictures being encoded, so a
// test can tell whether an encoder replaced them or copied them through. The other entries must
// survive unchanged.
MetadataDictionaries sampleMetadata() {
    MetadataDictionaries m;
    m.exif[std::string(property::isoSpeedRatings)] = std::vector<double>{640};
    m.exif[std::string(property::exposureTime)] = 1.0 / 250.0;
    m.tiff[std::string(property::make)] = std::string("Quorvel");
    m.tiff[std::string(property::orientation)] = std::int64_t(6);  // the pixels are upright regardless
    m.exif[std::string(property::pixelXDimension)] = std::int64_t(6000);  // the original's size
    m.exif[std::string(property::pixelYDimension)] = std::int64_t(4000);
    m.gps[std::string(property::latitude)] = 48.8584;
    m.gps[std::string(property::latitudeRef)] = std::string("N");
    return m;
}

TEST(CodecEncode, JpegIsUprightSrgbWithMetadata) {
    testing::JpegOptions o{64, 48, 98};
    o.exif = testing::ExifFields{};
    o.exif->orientation = 6;
    // Decoding applies the turn, so the encoder receives 48 x 64 upright pixels, and the file it
    // writes must not ask for another turn.
    const Image upright = decodeImage(testing::makeJpeg(o));
    const MetadataDictionaries metadata = sampleMetadata();
    const auto jpeg = encodeJPEG(upright, 0.94, &metadata);
    const ImageProperties p = readImageProperties(jpeg);
    EXPECT_EQ(p.pixelWidth, 48);
    EXPECT_EQ(p.pixelHeight, 64);
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(propertyNumber(p.metadata.tiff, property::orientation), 1.0);
    EXPECT_EQ(p.profileName, "sRGB IEC61966-2.1");
    // Sensitivity times exposure time, 640 x 1/250 = 2.56, which holds only if both values survive
    // the trip.
    EXPECT_DOUBLE_EQ(*p.captureExposure(), 640.0 / 250.0);
    // The 6000 x 4000 of the metadata must give way to the size actually written.
    EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelXDimension), 48.0);
    EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelYDimension), 64.0);
    EXPECT_EQ(propertyText(p.metadata.tiff, property::make), "Quorvel");
    // Exif stores a latitude as rational degrees, minutes and seconds, so it comes back close to
    // the given value rather than bit for bit.
    EXPECT_NEAR(*propertyNumber(p.metadata.gps, property::latitude), 48.8584, 1e-6);
    const Image again = decodeImage(jpeg);
    EXPECT_EQ(again.width(), 48);
    EXPECT_NEAR(encodedAt(again, 0, 0, 1), encodedAt(upright, 0, 0, 1), 4);
}

TEST(CodecEncode, JpegWithoutMetadataStillSaysOrientationOne) {
    const auto jpeg = encodeJPEG(Image::filled({0, 0, 8, 8}, 3, {0.5f, 0.5f, 0.5f, 1}), 0.8);
    const ImageProperties p = readImageProperties(jpeg);
    EXPECT_EQ(propertyNumber(p.metadata.tiff, property::orientation), 1.0);
    EXPECT_TRUE(p.metadata.exif.empty() || !p.metadata.exif.count(std::string(property::isoSpeedRatings)));
    // With no metadata passed in, the pixel dimensions are left out instead of being made up from
    // the picture's size.
    EXPECT_FALSE(propertyNumber(p.metadata.exif, property::pixelXDimension));
}

TEST(CodecEncode, HeifIsDisplayP3WithMetadata) {
    const Image source = decodeImage(testing::makePng(64, 48));
    const MetadataDictionaries metadata = sampleMetadata();
    const auto heif = encodeHEIF(source, 0.9, &metadata);
    const ImageProperties p = readImageProperties(heif);
    EXPECT_EQ(p.type, ImageType::heif);
    EXPECT_EQ(p.pixelWidth, 64);
    EXPECT_EQ(p.pixelHeight, 48);
    EXPECT_EQ(p.profileName, "Display P3");
    // Asserted before the value is dereferenced below, since a missing exposure would otherwise be
    // read.
    ASSERT_TRUE(p.captureExposure());
    EXPECT_DOUBLE_EQ(*p.captureExposure(), 640.0 / 250.0);
    expectPattern(decodeImage(heif), 14, "heif round trip");
}

TEST(CodecEncode, Tiff16IsDisplayP3AndKeepsPrecision) {
    const Image source = decodeImage(testing::makeTiff(40, 30, true));
    const MetadataDictionaries metadata = sampleMetadata();
    const auto tiff = encodeTIFF16(source, &metadata);
    const ImageProperties p = readImageProperties(tiff);
    EXPECT_EQ(p.bitsPerComponent, 16);
    EXPECT_EQ(p.profileName, "Display P3");
    EXPECT_EQ(p.orientation, 1);
    EXPECT_DOUBLE_EQ(*p.captureExposure(), 640.0 / 250.0);
    const Image back = decodeImage(tiff);
    ASSERT_EQ(back.width(), 40);
    // The limit is in linear light. Near white one 8-bit step is about 0.009 there (2.27 / 255),
    // so rounding to 8 bits anywhere on the way would show.
    for (int r : {0, 13, 29})
        for (int i = 0; i < 40 * 3; ++i) EXPECT_NEAR(back.scanline(r)[i], source.scanline(r)[i], 2e-4);
}

// The encoders convert colours in bands of rows: a picture taller than a band, given as a
// view into a larger one, comes back with every row in its place.
TEST(CodecEncode, TallPicturesKeepEveryRowAcrossTheColourBands) {
    const testing::Rgb8 pattern = testing::testPattern(24, 310);
    const Image whole = imaging::srgbDecoded(Image::fromInterleaved8(pattern.pixels.data(), 24, 310, 3, 24 * 3));
    // Taking 300 of 310 rows from offset 5 leaves 5 rows out at either end, so row 0 of the view
    // is not the first row of the underlying picture.
    const Image source = cropView(whole, 0, 5, 24, 300, 0, 0);
    const struct {
        const char* name;
        std::function<std::vector<std::uint8_t>()> encode;
        double tolerance;  // mean difference of a row, on the sRGB-encoded 0...255 scale
    } cases[] = {
        {"JPEG", [&] { return encodeJPEG(source, 1.0); }, 2},
        {"16-bit TIFF", [&] { return encodeTIFF16(source); }, 0.1},
        {"HEIF", [&] { return encodeHEIF(source, 1.0); }, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image back = decodeImage(c.encode());
        ASSERT_EQ(back.width(), 24);
        ASSERT_EQ(back.height(), 300);
        // 127 with 128 and 255 with 256 lie on either side of multiples of 128, where a row
        // shifted or repeated between bands would show; 0 and 299 are the picture's ends.
        for (int row : {0, 127, 128, 200, 255, 256, 299}) {
            double sum = 0;
            for (int x = 0; x < 24; ++x)
                for (int ch = 0; ch < 3; ++ch) sum += std::fabs(encodedAt(back, x, row, ch) - encodedAt(source, x, row, ch));
            // The mean runs over the 72 samples of a row, so a single sample off through lossy
            // coding does not fail the test, while a misplaced row does.
            EXPECT_LE(sum / (24 * 3), c.tolerance) << "row " << row;
        }
    }
}

TEST(CodecEncode, WritesFileByRename) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quorvel-codecs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto jpeg = encodeJPEG(Image::filled({0, 0, 4, 4}, 3, {0.2f, 0.4f, 0.6f, 1}), 0.9);
    writeImageFile(dir / "out.jpg", jpeg);
    std::ifstream in(dir / "out.jpg", std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), jpeg);
    // A parent directory that does not exist must surface as CodecError, not as a filesystem or
    // stream exception.
    EXPECT_THROW(writeImageFile(dir / "missing" / "out.jpg", jpeg), CodecError);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
