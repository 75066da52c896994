/*
 * Reduces pixels in parallel without locking in the pixel loop: each thread adds its rows to its
 * own tbb::combinable accumulator, and these are merged once the row loop is done. Pixels are
 * loaded as RGBA whatever the channel count, so both reductions carry four channels, and both
 * divide by the number of pixels at the end.
 */
#include "platform/imaging/Statistics.hpp"

#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <tbb/combinable.h>

#include <array>
#include <cmath>

namespace quorvel::imaging {

using namespace detail;

std::optional<Color> areaAverage(const Image& image, const std::optional<Rect>& region) {
    // Edge mode is reset because a clamped image would be cropped with its edges extended, and
    // those pixels would count in the mean.
    const Image area = region ? crop(image.withEdgeMode(EdgeMode::transparent), *region) : image;
    if (area.isEmpty()) return std::nullopt;
    tbb::combinable<std::array<double, 4>> sums([] { return std::array<double, 4>{0, 0, 0, 0}; });
    withChannels(area.channels(), [&]<int C>() {
        forRows(area.height(), area.stride(), [&](int r0, int r1) {
            // One thread may run several row ranges, so its sums are added to, never reset here.
            auto& s = sums.local();
            for (int r = r0; r < r1; ++r) {
                const float* p = area.scanline(r);
                double row[4] = {0, 0, 0, 0};
                for (int i = 0; i < area.width(); ++i) {
                    const Px v = load<C>(p + i * C);
                    row[0] += v.r, row[1] += v.g, row[2] += v.b, row[3] += v.a;
                }
                for (int k = 0; k < 4; ++k) s[k] += row[k];
            }
        });
        return 0;
    });
    const auto total = sums.combine([](auto a, const auto& b) {
        for (int k = 0; k < 4; ++k) a[k] += b[k];
        return a;
    });
    // Widened before multiplying, since 50000 x 50000 pixels would overflow an int.
    const double n = double(area.width()) * area.height();
    return Color{float(total[0] / n), float(total[1] / n), float(total[2] / n), float(total[3] / n)};
}

std::vector<float> areaHistogram(const Image& image, int count, double scale) {
    if (count <= 0) return {};
    std::vector<float> out(std::size_t(count) * 4, 0.0f);
    if (image.isEmpty()) return out;
    using Counts = std::vector<std::uint64_t>;
    // Integer counts stay exact, while a float stops growing at 16777216 when 1 is added.
    tbb::combinable<Counts> local([count] { return Counts(std::size_t(count) * 4, 0); });
    const float fc = float(count);
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            Counts& h = local.local();
            auto bin = [&](float v) {
                const float x = v * fc;
                // With count 128, 0.5 gives x = 64 and bin 64, while 1.0 gives 128 and is capped
                // to 127.
                return x >= 1.0f ? std::min(int(x), count - 1) : 0;  // NaN and negatives: first bin
            };
            for (int r = r0; r < r1; ++r) {
                const float* p = image.scanline(r);
                for (int i = 0; i < image.width(); ++i) {
                    const Px v = load<C>(p + i * C);
                    ++h[std::size_t(bin(v.r)) * 4];
                    ++h[std::size_t(bin(v.g)) * 4 + 1];
                    ++h[std::size_t(bin(v.b)) * 4 + 2];
                    ++h[std::size_t(bin(v.a)) * 4 + 3];
                }
            }
        });
        return 0;
    });
    Counts total(std::size_t(count) * 4, 0);
    local.combine_each([&](const Counts& c) {
        for (std::size_t i = 0; i < c.size(); ++i) total[i] += c[i];
    });
    // With scale 1 and a 4 x 2 image, two pixels in a bin give 0.25.
    const double k = scale / (double(image.width()) * image.height());
    for (std::size_t i = 0; i < total.size(); ++i) out[i] = float(double(total[i]) * k);
    return out;
}

}  // namespace quorvel::imaging
