/*
 * Checks how an image type is found from the leading bytes alone, from a file extension alone, and
 * from both together, and how processed images are told from RAW ones. Where bytes and extension
 * disagree, the bytes decide, except that a TIFF container with a camera RAW extension counts as
 * RAW.
 */
#include "platform/codecs/ImageType.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::Bytes;

TEST(ImageType, SniffsEveryGeneratedFormat) {
    testing::DngOptions dng;
    dng.width = 16;
    dng.height = 16;
    // The handwritten ftyp headers differ in the brand at bytes 8 to 11: "crx " is RAW, "avif" is
    // AVIF even though it also lists the HEIF brand mif1. Text and empty input must give unknown.
    const struct {
        Bytes bytes;
        ImageType type;
    } cases[] = {
        {testing::makeJpeg(testing::JpegOptions{}), ImageType::jpeg},
        {testing::makePng(8, 8), ImageType::png},
        {testing::makeTiff(8, 8), ImageType::tiff},
        {testing::makeWebp(8, 8), ImageType::webp},
        {testing::makeHeic(64, 48), ImageType::heif},
        {testing::makeDng(dng), ImageType::dng},
        {Bytes{'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0}, ImageType::rawImage},  // CR2 header
        {Bytes{0, 0, 0, 24, 'f', 't', 'y', 'p', 'c', 'r', 'x', ' ', 0, 0, 0, 1}, ImageType::rawImage},
        {Bytes{0, 0, 0, 24, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1'}, ImageType::avif},
        {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, ImageType::unknown},
        {Bytes{}, ImageType::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(sniffImageType(c.bytes), c.type) << imageTypeName(c.type);
}

TEST(ImageType, ExtensionTableIsCaseInsensitive) {
    // Adding or removing a RAW extension means changing this count too.
    EXPECT_EQ(rawExtensions().size(), 27u);
    EXPECT_TRUE(isRawExtension("DNG"));
    EXPECT_TRUE(isRawExtension(".Cr3"));
    EXPECT_TRUE(isRawExtension("gpr"));
    EXPECT_FALSE(isRawExtension("jpg"));
    EXPECT_EQ(imageTypeForExtension("JPG"), ImageType::jpeg);
    EXPECT_EQ(imageTypeForExtension("dng"), ImageType::dng);
    EXPECT_EQ(imageTypeForExtension("NEF"), ImageType::rawImage);
    EXPECT_EQ(imageTypeForExtension("HEIC"), ImageType::heif);
    EXPECT_EQ(imageTypeForExtension("txt"), std::nullopt);
}

TEST(ImageType, ExtensionOnlyDecidesBetweenTiffAndRaw) {
    const Bytes tiff = testing::makeTiff(8, 8);
    // Many camera RAW formats are TIFF containers, so the bytes cannot settle this one and the
    // name does.
    EXPECT_EQ(probeImageType(tiff, "NEF"), ImageType::rawImage);
    EXPECT_EQ(probeImageType(tiff, "dng"), ImageType::tiff);  // no DNGVersion tag: not DNG
    EXPECT_EQ(probeImageType(tiff, "jpg"), ImageType::tiff);  // the bytes win over a wrong name
    EXPECT_EQ(probeImageType(testing::makePng(4, 4), "cr2"), ImageType::png);
}

TEST(ImageType, ProcessedImageExcludesRaw) {
    testing::DngOptions dng;
    dng.width = dng.height = 16;
    EXPECT_TRUE(isProcessedImage(testing::makeJpeg(testing::JpegOptions{})));
    EXPECT_FALSE(isProcessedImage(testing::makeDng(dng)));
    // 64 letters "A" match no format, so a false answer does not imply RAW.
    EXPECT_FALSE(isProcessedImage(Bytes(64, 0x41)));
}

}  // namespace
}  // namespace quorvel
