// Histogram: measuring a picture's channels and painting its clipped pixels.
#include "render/Histogram.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Premultiplied, as the overlay is drawn.
constexpr float kOverlayAlpha = 0.85f;
// With alpha multiplied in, the blue (0, 0.2, 1) is held as (0, 0.17, 0.85, 0.85).
constexpr Color kShadowColor{0.0f, 0.2f * kOverlayAlpha, 1.0f * kOverlayAlpha, kOverlayAlpha};
constexpr Color kHighlightColor{1.0f * kOverlayAlpha, 0.0f, 0.0f, kOverlayAlpha};

// A high-quality copy whose long side is at most `edge`; the picture itself when it is short
// enough.
Image atMost(const Image& image, double edge) {
    const double longSide = std::max(image.width(), image.height());
    if (longSide <= edge) return image;
    return imaging::scale(image, edge / longSide, imaging::ScaleQuality::area);
}

// Bins arrive interleaved, four floats per bin, so green of bin 10 is at 10 x 4 + 1 = 41; `bins`
// must hold at least 512 floats.
std::vector<float> channel(const std::vector<float>& bins, int offset) {
    std::vector<float> out(Histogram::kBins);
    for (int i = 0; i < Histogram::kBins; ++i) out[std::size_t(i)] = bins[std::size_t(i * 4 + offset)];
    return out;
}

// The token is checked only before the measurement, which is not given it and so runs to its end
// once begun.
std::vector<float> areaHistogram(const Image& image, const std::stop_token& stop) {
    throwIfCancelled(stop);
    return imaging::areaHistogram(image, Histogram::kBins, 1.0);
}

}  // namespace

Image Histogram::encodedPicture(const Image& linear) { return imaging::srgbEncoded(linear); }

Image Histogram::encodedPicture(const DraftPreview& preview) {
    // A preview with fewer bytes than its size needs yields an empty image, so the loop below
    // cannot read past the buffer. The factors are widened first, so the product is not computed
    // in int.
    if (preview.pixelWidth <= 0 || preview.pixelHeight <= 0 ||
        preview.rgba.size() < std::size_t(preview.pixelWidth) * std::size_t(preview.pixelHeight) * 4)
        return Image();
    // Each level's value once (the same quotients), instead of a division per component: a
    // drag measures every draft it shows.
    static const std::array<float, 256> levels = [] {
        std::array<float, 256> l{};
        for (int v = 0; v < 256; ++v) l[std::size_t(v)] = float(v) / 255.0f;
        return l;
    }();
    ImageBuilder b(preview.pixelWidth, preview.pixelHeight, 3);
    for (int r = 0; r < preview.pixelHeight; ++r) {
        const std::uint8_t* in = preview.rgba.data() + std::size_t(r) * std::size_t(preview.pixelWidth) * 4;
        float* out = b.scanline(r);
        for (int i = 0; i < preview.pixelWidth; ++i) {
            out[i * 3] = levels[in[i * 4]];
            out[i * 3 + 1] = levels[in[i * 4 + 1]];
            out[i * 3 + 2] = levels[in[i * 4 + 2]];
        }
    }
    return std::move(b).build(0, 0);
}

Histogram::Analysis Histogram::compute(const Image& encoded, Clipping clipping, std::stop_token stop) {
    throwIfCancelled(stop);
    const Image sample = atMost(encoded, kSampleEdge);
    const std::vector<float> colour = areaHistogram(sample, stop);
    imaging::ColorMatrix toLuma;
    // All three outputs get the same weighted sum, so the luma histogram can be read from channel
    // 0. The weights apply to the encoded values as they are.
    toLuma.r = toLuma.g = toLuma.b = Color{0.2126f, 0.7152f, 0.0722f, 0.0f};
    const std::vector<float> luminance = areaHistogram(imaging::colorMatrix(sample, toLuma), stop);
    throwIfCancelled(stop);

    Analysis result;
    Histogram& h = result.histogram;
    h.red = channel(colour, 0);
    h.green = channel(colour, 1);
    h.blue = channel(colour, 2);
    h.luma = channel(luminance, 0);
    // A tiny positive start keeps the peak above zero even when all bins are empty, so it can
    // serve as a divisor.
    h.peak = 0.000001f;
    for (const auto* bins : {&h.red, &h.green, &h.blue, &h.luma})
        for (float v : *bins) h.peak = std::max(h.peak, v);
    // Uses the picture handed in, not the 256-pixel sample, where averaging could hide small
    // clipped areas.
    result.overlay = clippingImage(encoded, clipping, stop);
    throwIfCancelled(stop);
    return result;
}

std::optional<Image> Histogram::clippingImage(const Image& encoded, Clipping clipping, std::stop_token stop) {
    // Comes before the stop check, so with both switches off a stopped call returns nothing
    // instead of throwing; `compute` checks again itself.
    if (!clipping.shadows && !clipping.highlights) return std::nullopt;
    throwIfCancelled(stop);
    if (encoded.isEmpty()) return std::nullopt;
    const Image picture = atMost(encoded, kOverlayEdge);
    const Rect e = picture.extent();
    Image result = Image::filled(e, 4, Color{0, 0, 0, 0});
    if (clipping.shadows) {
        // The threshold marks pixels whose darkest channel is above 0.01, and inverting leaves the
        // others. (0.005, 0.4, 0.9) counts as shadow, since one dark channel is enough.
        const Image mask = imaging::colorInvert(
            imaging::colorThreshold(imaging::minimumComponent(picture), kShadowThreshold));
        result = imaging::blendWithMask(Image::filled(e, 4, kShadowColor), result, mask);
    }
    if (clipping.highlights) {
        const Image mask = imaging::colorThreshold(imaging::maximumComponent(picture), kHighlightThreshold);
        // Painted after the shadows, which is what lets red win: (1, 0, 0) passes both tests and
        // ends up red.
        result = imaging::blendWithMask(Image::filled(e, 4, kHighlightColor), result, mask);
    }
    if (result.isEmpty()) return std::nullopt;
    return result;
}

TaskHandle<Histogram::Analysis> Histogram::analysis(Image encoded, Clipping clipping) {
    // The task owns its picture through the capture, so the caller need not keep one alive until
    // the work is done.
    return TaskPool::shared().submit(TaskPriority::userInitiated,
                                     [encoded = std::move(encoded), clipping](std::stop_token stop) {
                                         return compute(encoded, clipping, stop);
                                     });
}

TaskHandle<std::optional<Image>> Histogram::clippingOverlay(Image encoded, Clipping clipping) {
    if (!clipping.shadows && !clipping.highlights) return {};
    return TaskPool::shared().submit(TaskPriority::userInitiated,
                                     [encoded = std::move(encoded), clipping](std::stop_token stop) {
                                         return clippingImage(encoded, clipping, stop);
                                     });
}

}  // namespace quorvel
