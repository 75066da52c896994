/*
 * Decodes small encoded images into a fixed 512 by 512 RGBA byte buffer, and compares two such
 * images as a text giving the mean and the largest channel difference. The inputs are solid
 * colours built in memory, so the expected bytes and figures can be worked out by hand. Input that
 * is absent, empty or undecodable has to give "n/a".
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "benchmark/BenchmarkPixels.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/imaging/Color.hpp"
#include "support/TestImages.hpp"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A lossless file of one sRGB colour (16-bit TIFF, so 8-bit values survive exactly).
Bytes solid(int width, int height, int r, int g, int b) {
    // The components are sRGB-encoded, so 10 becomes 10 / 255. They are decoded before the encoder
    // gets them; without that step the bytes read back would not be the ones passed in.
    const Image encoded = Image::filled(Rect{0, 0, double(width), double(height)}, 3,
                                        Color{float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, 1.f});
    return encodeTIFF16(imaging::srgbDecoded(encoded));
}

// The span does not own its bytes, so the vector has to outlive it. A temporary vector lasts only
// to the end of the full expression.
std::optional<std::span<const std::uint8_t>> view(const Bytes& bytes) { return std::span<const std::uint8_t>(bytes); }

TEST(BenchmarkPixels, StretchesToA512SquareOfOpaqueStoredValues) {
    const auto pixels = benchmarkPixels(view(solid(100, 50, 10, 20, 30)));
    ASSERT_TRUE(pixels);
    // 512 * 512 pixels of 4 bytes each make 1,048,576.
    ASSERT_EQ(pixels->size(), 1'048'576u);
    // Offsets have to be multiples of 4 to land on a red byte. The middle one, 524,288, is the
    // first pixel of row 256.
    for (std::size_t i : {std::size_t(0), pixels->size() / 2, pixels->size() - 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*pixels)[i], 10);
        EXPECT_EQ((*pixels)[i + 1], 20);
        EXPECT_EQ((*pixels)[i + 2], 30);
        EXPECT_EQ((*pixels)[i + 3], 255);
    }
}

TEST(BenchmarkCompare, MeanAndMaximumOfTheColourChannels) {
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(300, 200, 90));
    const auto wide = solid(100, 50, 10, 20, 30);
    const auto tall = solid(50, 100, 10, 20, 30);
    const auto bluer = solid(20, 20, 10, 20, 40);
    const Bytes garbage{0xff, 0xd8, 0xff, 0x00, 0x01};
    const Bytes empty;
    struct Case {
        const char* label;
        std::optional<std::span<const std::uint8_t>> first;
        std::optional<std::span<const std::uint8_t>> second;
        const char* expected;
    } cases[] = {
        {"an image against itself", view(jpeg), view(jpeg), "0.00 / 0"},
        {"one colour at two aspect ratios", view(wide), view(tall), "0.00 / 0"},
        // Blue differs by 10 in every pixel, the other channels not at all: 10 / 3.
        {"one blue step", view(wide), view(bluer), "3.33 / 10"},
        {"first missing", std::nullopt, view(jpeg), "n/a"},
        {"second missing", view(jpeg), std::nullopt, "n/a"},
        {"empty data", view(empty), view(jpeg), "n/a"},
        {"undecodable data", view(jpeg), view(garbage), "n/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compareBenchmarkImages(c.first, c.second), c.expected);
    }
}

}  // namespace
}  // namespace quorvel
