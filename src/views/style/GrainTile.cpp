/*
 * Draws a repeatable speckle texture and serves it as an image. The generator's state is local to
 * grainTile and starts from a constant, and each speckle takes three draws in the order x, y,
 * brightness, so adding or reordering draws changes the whole pattern.
 */
#include "views/style/GrainTile.hpp"

#include <algorithm>
#include <cstdint>

namespace quorvel {

QImage grainTile() {
    constexpr int side = 128;
    QImage tile(side, side, QImage::Format_RGBA8888_Premultiplied);
    tile.fill(0);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto draw = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state;
    };
    for (int speckle = 0; speckle < 182; ++speckle) {
        // The high bits are used because the low bits of such a generator repeat with short
        // periods; the mask 127 keeps the result inside the 128-pixel side.
        const int x = static_cast<int>((draw() >> 32) & 127);
        const int y = static_cast<int>((draw() >> 32) & 127);
        // The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but not
        // including 1.
        const double u = static_cast<double>(draw() >> 40) / 16777216.0;
        // The result runs from 6 (0.025 * 255 = 6.375) to 15 (just under 0.06 * 255 = 15.3).
        const int grey = std::clamp(static_cast<int>((u * 0.035 + 0.025) * 255.0), 0, 255);
        uchar* pixel = tile.scanLine(y) + x * 4;
        // Equal colour and alpha bytes are white at that alpha in premultiplied form.
        std::fill(pixel, pixel + 4, static_cast<uchar>(grey));
    }
    return tile;
}

GrainImageProvider::GrainImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage GrainImageProvider::requestImage(const QString&, QSize* size, const QSize&) {
    static const QImage tile = grainTile();
    if (size) *size = tile.size();
    return tile;
}

}  // namespace quorvel
