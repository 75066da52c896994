/*
 * Builds a blurred black square as a small image and serves it from a provider that computes it
 * once. The work goes through one alpha buffer: fill the inner square, blur it along rows, blur it
 * along columns, then convert it to pixels.
 */
#include "views/style/PrintShadow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvel {

QImage printShadowPatch() {
    constexpr int side = 2 * kPrintShadowBorder;
    constexpr double opacity = 0.45;
    constexpr double sigma = 2.5;  // a blur radius of 5
    // The kernel spans 3.2 sigma each way and must stay within the margin: the square starts at
    // pixel 12, so the blur ends at pixel 4 and the patch's outer edge stays fully transparent.
    constexpr int reach = 8;
    std::vector<double> alpha(side * side, 0.0);
    for (int y = kPrintShadowMargin; y < side - kPrintShadowMargin; ++y)
        for (int x = kPrintShadowMargin; x < side - kPrintShadowMargin; ++x) alpha[y * side + x] = opacity;

    std::array<double, 2 * reach + 1> kernel{};
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = std::exp(-(i * i) / (2 * sigma * sigma));
    // Weights that add up to 1 keep the middle at full opacity: 0.45 * 255 = 114.75, stored as
    // 115.
    for (double& weight : kernel) weight /= sum;
    const auto blur = [&](bool horizontal) {
        std::vector<double> out(alpha.size(), 0.0);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                double value = 0;
                for (int i = -reach; i <= reach; ++i) {
                    // Samples beyond the patch repeat its edge pixel, which keeps the index inside
                    // the buffer.
                    const int sx = horizontal ? std::clamp(x + i, 0, side - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, side - 1);
                    value += kernel[i + reach] * alpha[sy * side + sx];
                }
                out[y * side + x] = value;
            }
        }
        // The swap makes the second pass read the first pass's result; two one-dimensional passes
        // give the same blur as a full two-dimensional Gaussian at 17 + 17 samples a pixel instead
        // of 17 * 17.
        alpha.swap(out);
    };
    blur(true);
    blur(false);

    QImage patch(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(patch.scanLine(y));
        // Black has zero colour at any alpha, so the pixel is already premultiplied.
        for (int x = 0; x < side; ++x) row[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(alpha[y * side + x] * 255)));
    }
    return patch;
}

PrintShadowProvider::PrintShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PrintShadowProvider::requestImage(const QString&, QSize* size, const QSize&) {
    static const QImage patch = printShadowPatch();
    if (size) *size = patch.size();
    return patch;
}

}  // namespace quorvel
