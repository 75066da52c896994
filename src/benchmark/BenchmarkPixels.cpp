/*
 * Decodes two encoded images to bitmaps of one fixed size and reduces their colour differences to
 * a short text. Both inputs take the same path, so originals of different dimensions can still be
 * compared byte for byte. Failure travels as an empty optional and ends as "n/a".
 */
#include "benchmark/BenchmarkPixels.hpp"

#include <cstdlib>
#include <exception>

#include "benchmark/BenchmarkReport.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

namespace quorvel {

std::optional<std::vector<std::uint8_t>> benchmarkPixels(std::optional<std::span<const std::uint8_t>> data) {
    if (!data || data->empty()) return std::nullopt;
    try {
        const Image decoded = decodeImage(*data);
        if (decoded.isEmpty()) return std::nullopt;
        // The stretch works on the stored sRGB values, not on linear light.
        const Image stretched = imaging::resize(imaging::srgbEncoded(decoded), kBenchmarkPixelEdge,
                                                kBenchmarkPixelEdge, imaging::ScaleQuality::linear);
        std::vector<std::uint8_t> pixels(kBenchmarkPixelBytes, 0);
        // Rows are 512 * 4 = 2048 bytes apart without padding, so 512 of them fill the buffer
        // exactly.
        stretched.toInterleaved8(pixels.data(), std::size_t(kBenchmarkPixelEdge) * 4, 4);
        return pixels;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string compareBenchmarkImages(std::optional<std::span<const std::uint8_t>> first,
                                   std::optional<std::span<const std::uint8_t>> second) {
    const auto a = benchmarkPixels(first);
    const auto b = benchmarkPixels(second);
    if (!a || !b) return "n/a";
    std::uint64_t sum = 0;
    int largest = 0;
    // Both buffers hold kBenchmarkPixelBytes bytes, so an index within the first is valid in the
    // second.
    for (std::size_t i = 0; i < a->size(); ++i) {
        if (i % 4 == 3) continue;  // alpha
        const int difference = std::abs(int((*a)[i]) - int((*b)[i]));
        sum += std::uint64_t(difference);
        if (difference > largest) largest = difference;
    }
    // Alpha was skipped, so the divisor counts colour bytes only: 1048576 * 3 / 4 = 786432. A sum
    // of 1966080 gives 2.50.
    const double mean = double(sum) / double(a->size() * 3 / 4);
    return formatFixed(mean, 2) + " / " + std::to_string(largest);
}

}  // namespace quorvel
