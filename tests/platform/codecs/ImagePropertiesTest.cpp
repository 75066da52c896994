/*
 * Builds image files in memory with known contents, reads them back through readImageProperties
 * and compares type, pixel size, orientation, metadata and capture exposure with what was put in.
 * Each test fills an options struct, passes it to a testing::make function and hands the bytes
 * straight to the reader, with or without a file extension as a hint. The last test takes the
 * failing path, where a declared size beyond the limits must raise a CodecError.
 */
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The three GPS values are negative on purpose: EXIF stores magnitudes and puts the sign in
// separate reference tags, so both parts get tested. ISO 400 at 1/125 s gives a capture exposure
// of 3.2.
testing::ExifFields fullExif() {
    testing::ExifFields e;
    e.make = "Quorvel";
    e.model = "Test Camera";
    e.lensModel = "35mm F1.4";
    e.iso = 400;
    e.exposureTime = 1.0 / 125.0;
    e.fNumber = 2.8;
    e.focalLength = 35.0;
    e.focalLength35mm = 52;
    e.latitude = -33.8568;
    e.longitude = -151.2153;
    e.altitude = -12.5;
    e.dateTimeOriginal = "2024:05:01 12:34:56";
    return e;
}

TEST(ImageProperties, JpegExifReadsBack) {
    testing::JpegOptions o;
    o.width = 40;
    o.height = 30;
    o.exif = fullExif();
    o.thumbnail = true;
    const ImageProperties p = readImageProperties(testing::makeJpeg(o), "JPG");
    EXPECT_EQ(p.type, ImageType::jpeg);
    EXPECT_EQ(p.pixelWidth, 40);
    EXPECT_EQ(p.pixelHeight, 30);
    EXPECT_TRUE(p.hasThumbnail);
    const auto& m = p.metadata;
    EXPECT_EQ(propertyText(m.tiff, property::make), "Quorvel");
    EXPECT_EQ(propertyText(m.tiff, property::model), "Test Camera");
    EXPECT_EQ(propertyText(m.exif, property::lensModel), "35mm F1.4");
    EXPECT_EQ(propertyNumber(m.exif, property::isoSpeedRatings), 400.0);
    EXPECT_DOUBLE_EQ(*propertyNumber(m.exif, property::exposureTime), 1.0 / 125.0);
    EXPECT_DOUBLE_EQ(*propertyNumber(m.exif, property::fNumber), 2.8);
    EXPECT_DOUBLE_EQ(*propertyNumber(m.exif, property::focalLength), 35.0);
    EXPECT_EQ(propertyNumber(m.exif, property::focalLenIn35mmFilm), 52.0);
    EXPECT_EQ(propertyText(m.exif, property::dateTimeOriginal), "2024:05:01 12:34:56");
    // -33.8568 has to come back as 33.8568 with "S", and -151.2153 as 151.2153 with "W". The
    // tolerance allows for coordinates being stored as rationals.
    EXPECT_NEAR(*propertyNumber(m.gps, property::latitude), 33.8568, 1e-6);
    EXPECT_EQ(propertyText(m.gps, property::latitudeRef), "S");
    EXPECT_NEAR(*propertyNumber(m.gps, property::longitude), 151.2153, 1e-6);
    EXPECT_EQ(propertyText(m.gps, property::longitudeRef), "W");
    EXPECT_DOUBLE_EQ(*propertyNumber(m.gps, property::altitude), 12.5);
    // Reference 1 means below sea level and carries the minus sign of -12.5.
    EXPECT_EQ(propertyNumber(m.gps, property::altitudeRef), 1.0);
    EXPECT_DOUBLE_EQ(*p.captureExposure(), 400.0 / 125.0);
}

TEST(ImageProperties, OrientationsOneToEight) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        testing::JpegOptions o;
        // The optional has to hold a value before the next line writes through it.
        o.exif = testing::ExifFields{};
        o.exif->orientation = orientation;
        EXPECT_EQ(readImageProperties(testing::makeJpeg(o)).orientation, orientation);
    }
}

TEST(ImageProperties, MissingExposureOrIsoGivesNoCaptureExposure) {
    testing::JpegOptions o;
    o.exif = testing::ExifFields{};
    // ISO alone is not enough: capture exposure is ISO times seconds, so a missing factor gives
    // nullopt, not zero.
    o.exif->iso = 100;
    EXPECT_EQ(readImageProperties(testing::makeJpeg(o)).captureExposure(), std::nullopt);
    EXPECT_EQ(readImageProperties(testing::makePng(4, 4)).captureExposure(), std::nullopt);
}

TEST(ImageProperties, EachFormatReportsItsSize) {
    testing::DngOptions dng;
    // Sizes differ from case to case and no picture is square, so swapped sides or a mixed-up case
    // would show.
    const struct {
        testing::Bytes bytes;
        ImageType type;
        int width, height;
    } cases[] = {
        {testing::makePng(20, 10, true, true), ImageType::png, 20, 10},
        {testing::makeTiff(21, 11, true), ImageType::tiff, 21, 11},
        {testing::makeWebp(22, 12), ImageType::webp, 22, 12},
        {testing::makeHeic(64, 48), ImageType::heif, 64, 48},
        {testing::makeDng(dng), ImageType::dng, 128, 96},
    };
    for (const auto& c : cases) {
        // No extension is given, so the type has to come from the bytes.
        const ImageProperties p = readImageProperties(c.bytes);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.pixelWidth, c.width) << imageTypeName(c.type);
        EXPECT_EQ(p.pixelHeight, c.height) << imageTypeName(c.type);
    }
}

TEST(ImageProperties, DngCarriesIsoExposureAndPreview) {
    testing::DngOptions o;
    o.iso = 800;
    o.exposureTime = 1.0 / 60.0;
    o.preview = true;
    const ImageProperties p = readImageProperties(testing::makeDng(o), "dng");
    EXPECT_EQ(p.type, ImageType::dng);
    EXPECT_EQ(p.pixelWidth, 128);
    EXPECT_EQ(propertyNumber(p.metadata.exif, property::isoSpeedRatings), 800.0);
    // Stops the test here if the optional is empty, before the next line dereferences it.
    ASSERT_TRUE(p.captureExposure());
    EXPECT_NEAR(*p.captureExposure(), 800.0 / 60.0, 1e-4);  // the exposure is stored as a rational
    EXPECT_TRUE(p.hasThumbnail);
}

TEST(ImageProperties, HeicExifReadsBack) {
    testing::ExifFields e;
    e.iso = 1600;
    e.exposureTime = 0.5;
    const ImageProperties p = readImageProperties(testing::makeHeic(64, 48, 80, e));
    ASSERT_TRUE(p.captureExposure());
    // 1600 x 0.5 s = 800.
    EXPECT_DOUBLE_EQ(*p.captureExposure(), 800.0);
}

TEST(ImageProperties, OversizeDeclaredSizeIsRefused) {
    testing::DngOptions o;
    o.declaredSize = std::array<std::uint32_t, 2>{40000, 40000};
    // A try block instead of EXPECT_THROW, because the kind of the error matters as well as its
    // type.
    try {
        readImageProperties(testing::makeDng(o));
        FAIL() << "no error";
    } catch (const CodecError& e) {
        EXPECT_EQ(e.kind(), CodecErrorKind::invalidDimensions);
    }
}

}  // namespace
}  // namespace quorvel
