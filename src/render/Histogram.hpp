#pragma once
// The histogram of one image: per channel a list of single-precision bin counts (normally
// 128) and the largest bin. Histograms are never compared: every assignment is news.
//
// Measuring (HistogramAnalysis.cpp): red, green, blue and Rec. 709 luma histograms of 128
// bins over 0...1, each bin the share of the sampled pixels in it (a channel's bins add up to
// 1), and an optional clipping overlay that paints crushed shadows blue and blown highlights
// red. Everything works on sRGB-encoded values, the values a preview bitmap holds, never on
// linear light: callers hand in an "encoded picture" made by `encodedPicture`.
// Every function is pure, keeps no state and may run on any thread; `stop` is checked
// before the work, before each of the two histograms, between them and after the overlay,
// and a stopped call throws TaskCancelled.
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Image.hpp"
#include "render/RendererEntryPoints.hpp"

#include <optional>
#include <stop_token>
#include <vector>

namespace quorvel {

struct Histogram {
    std::vector<float> red;
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<float> luma;
    float peak = 0.0f;

    // The two clipping-warning switches.
    struct Clipping {
        bool shadows = false;
        bool highlights = false;
        bool operator==(const Clipping&) const = default;
    };

    // The histogram and, when a switch is on, the overlay.
    struct Analysis;

    static constexpr int kBins = 128;
    // Histograms are taken from a copy at most this long, overlays at most kOverlayEdge.
    static constexpr double kSampleEdge = 256;
    static constexpr double kOverlayEdge = 1024;
    // Shadows: darkest channel not above this; highlights: brightest channel above this.
    static constexpr double kShadowThreshold = 0.01;
    static constexpr double kHighlightThreshold = 0.99;

    // A picture in linear working space as the encoded values measured here.
    static Image encodedPicture(const Image& linear);
    // A preview bitmap's bytes as they are (8-bit sRGB, alpha dropped).
    static Image encodedPicture(const DraftPreview& preview);

    // The histograms of a high-quality copy at most 256 pixels long (never enlarged), and the
    // overlay of the whole picture. Throws TaskCancelled.
    static Analysis compute(const Image& encoded, Clipping clipping, std::stop_token stop = {});
    // The overlay: RGBA, colours sRGB-encoded with premultiplied alpha, over the picture
    // brought to at most 1024 pixels long (high-quality downsampling; never enlarged). A
    // pixel whose darkest channel is not above 0.01 is blue (0, 0.2, 1) at alpha 0.85 when
    // shadows are on; one whose brightest channel is above 0.99 is red (1, 0, 0) at 0.85
    // when highlights are on, red winning where both hold; every other pixel is
    // transparent. Nothing with both switches off or for an empty picture.
    static std::optional<Image> clippingImage(const Image& encoded, Clipping clipping, std::stop_token stop = {});

    // The same as user-initiated tasks of the shared pool; cancelling the handle cancels
    // the work, whose result is then TaskCancelled. `clippingOverlay` starts no task and
    // returns an invalid handle (`valid()` false: no overlay) with both switches off.
    static TaskHandle<Analysis> analysis(Image encoded, Clipping clipping);
    static TaskHandle<std::optional<Image>> clippingOverlay(Image encoded, Clipping clipping);
};

struct Histogram::Analysis {
    Histogram histogram;
    std::optional<Image> overlay;  // absent when both switches are off
};

}  // namespace quorvel
