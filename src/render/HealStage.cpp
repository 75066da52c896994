/*
 * Turns a brush stroke into heal spots and paints such spots into an image. The stroke half
 * shrinks the displayed picture to a bitmap, scores candidate sources around each point by
 * comparing rings of pixels, and stores the winner as fractions of the upright picture. The
 * painting half turns those fractions back into pixels, fetches the source patch, matches its
 * brightness on a ring and blends it through a round mask. Both halves flip y, since strokes and
 * spots count down from the top while images count up, so their signs must change together.
 */
#include "render/HealStage.hpp"

#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace quorvel::HealStage {

namespace {

constexpr double kMinSearchRadius = 2;  // bitmap pixels
// In radii. The nearest, 2.8, is beyond twice the widest ring factor (2.7), so the rings around
// source and destination do not cross, and beyond kKeepAway, so a point does not reject its own
// candidates.
constexpr std::array<double, 4> kCandidateDistances{2.8, 4, 5.5, 7.5};
constexpr int kCandidateDirections = 48;  // every 7.5 degrees from positive x
constexpr double kKeepAway = 2.4;
// Larger than the widest ring factor, so an accepted source has its whole rings inside the bitmap;
// only the destination's can run off the edge.
constexpr double kEdgeMargin = 1.4;
constexpr std::array<double, 3> kRingFactors{1.05, 1.2, 1.35};
constexpr int kRingSamples = 32;
constexpr int kMinRingPairs = 24;
constexpr double kOffsetWeight = 0.15;
constexpr double kRoughnessWeight = 0.5;
constexpr double kPatchHalfSide = 1.4;  // radii
constexpr double kLumaRing = 1.2;
constexpr int kLumaSamples = 48;
constexpr double kColorMatchLimit = 0.25;
constexpr double kMaskInner = 0.7;
constexpr double kMaskBlur = 0.06;
// Scores closer than this are ties, so the first candidate found stays: resampling leaves a
// flat area flat only to float precision, and those crumbs must not pick the source.
constexpr double kScoreTie = 1e-9;

constexpr double degrees(double d) { return d * std::numbers::pi / 180.0; }

using Rgb = std::array<float, 3>;

// The pixel under (x, y) of a bitmap (y up), when inside and finite.
bool sample(const Image& bitmap, double x, double y, Rgb& out) {
    // Written as a negated range so that NaN coordinates fail too; with negatives gone, the int
    // casts below round down.
    if (!(x >= 0 && x < bitmap.width() && y >= 0 && y < bitmap.height())) return false;
    const float* p = bitmap.row(int(y)) + std::ptrdiff_t(int(x)) * bitmap.channels();
    out = bitmap.channels() >= 3 ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]};
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

struct Direction {
    double cos, sin;
};

template <int N>
std::array<Direction, N> directions() {
    std::array<Direction, N> d{};
    for (int i = 0; i < N; ++i) d[i] = {std::cos(degrees(i * 360.0 / N)), std::sin(degrees(i * 360.0 / N))};
    return d;
}

const std::array<Direction, kCandidateDirections>& candidateDirections() {
    static const auto d = directions<kCandidateDirections>();
    return d;
}

const std::array<Direction, kRingSamples>& ringDirections() {
    static const auto d = directions<kRingSamples>();
    return d;
}

// A copy of the pixels in columns [c0, c0 + w) and rows [j0, j0 + h) (from the bottom) of a
// width x height buffer, edges extended, placed at origin + (c0, j0).
template <class RowOf>
Image region(RowOf rowOf, int width, int height, int channels, double originX, double originY, long c0, long j0, int w,
             int h) {
    ImageBuilder b(w, h, channels);
    for (int j = 0; j < h; ++j) {
        const float* s = rowOf(int(std::clamp(j0 + j, 0L, long(height - 1))));
        float* d = b.row(j);
        for (int i = 0; i < w; ++i) {
            const long c = std::clamp(c0 + i, 0L, long(width - 1));
            std::memcpy(d + std::ptrdiff_t(i) * channels, s + c * channels, sizeof(float) * channels);
        }
    }
    return std::move(b).build(originX + double(c0), originY + double(j0), EdgeMode::clamped);
}

}  // namespace

Image renderBitmap(const Image& image, double maxEdge) {
    if (image.isEmpty()) return Image{};
    const double s = std::min(maxEdge / std::max(image.width(), image.height()), 1.0);
    const int w = std::max(int(std::floor(image.width() * s)), 1), h = std::max(int(std::floor(image.height() * s)), 1);
    const Image bitmap = w == image.width() && h == image.height()
                             ? image
                             : imaging::resize(image, w, h, imaging::ScaleQuality::area);
    return bitmap.placedAt(0, 0);
}

double ringScore(const Image& bitmap, ImagePoint p, ImagePoint c, double r) {
    double E = 0, D = 0;
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (double g : kRingFactors) {
        // Reset per ring and after a skipped pair, so D compares only neighbouring directions; the
        // last pair of a ring is not compared with its first.
        bool chained = false;
        std::array<double, 3> prev{};
        for (const Direction& dir : ringDirections()) {
            const double ox = dir.cos * r * g, oy = dir.sin * r * g;
            Rgb dst, src;
            if (!sample(bitmap, p.x + ox, p.y + oy, dst) || !sample(bitmap, c.x + ox, c.y + oy, src)) {
                chained = false;
                continue;
            }
            std::array<double, 3> d{};
            for (int k = 0; k < 3; ++k) {
                d[k] = double(dst[k]) - src[k];
                E += d[k] * d[k];
                sum[k] += d[k];
                if (chained) D += (d[k] - prev[k]) * (d[k] - prev[k]);
            }
            prev = d;
            chained = true;
            ++n;
        }
    }
    if (n < kMinRingPairs) return std::numeric_limits<double>::infinity();
    const double mu = (sum[0] / n + sum[1] / n + sum[2] / n) / 3;
    // Subtracting 3 mu^2 removes a uniform brightness difference, which `apply` evens out anyway,
    // and the last term adds a little of it back. With d = (0.1, 0.1, 0.1) everywhere the score is
    // 0.03 - 0.03 + 0 + 0.0015 = 0.0015; with d = (0.1, 0, 0) the colour cast costs about 0.0068.
    return E / n - 3 * mu * mu + kRoughnessWeight * D / n + kOffsetWeight * mu * mu;
}

double ringLuma(const Image& image, double x, double y, double r) {
    const double side = 2 * kPatchHalfSide * r;
    const Image bitmap =
        renderBitmap(imaging::clampThenCrop(image, Rect{x - kPatchHalfSide * r, y - kPatchHalfSide * r, side, side}),
                     kColorMatchBitmapEdge);
    if (bitmap.isEmpty()) return 0;
    const auto& luma = imaging::color::kRec709Luma;
    double total = 0;
    int used = 0;
    for (int i = 0; i < kLumaSamples; ++i) {
        const double a = degrees(i * 360.0 / kLumaSamples);
        // Ring radius as a fraction of the square's side, 1.2 / 2.8 = 0.429, so it holds at any
        // bitmap size: on 64 pixels the sample at 0 degrees reads x = 59.4.
        const double f = kLumaRing / (2 * kPatchHalfSide);
        Rgb c;
        if (!sample(bitmap, (std::cos(a) * f + 0.5) * bitmap.width(), (std::sin(a) * f + 0.5) * bitmap.height(), c))
            continue;
        total += luma[0] * c[0] + luma[1] * c[1] + luma[2] * c[2];
        ++used;
    }
    return used ? total / used : 0;
}

std::vector<HealSpot> spotFromStroke(const Image& image, std::span<const ImagePoint> points, double radius,
                                     FrameAspect aspect, const std::optional<CropBox>& crop, double uprightWidth,
                                     double uprightHeight, std::stop_token stop) {
    if (!(std::isfinite(radius) && radius > 0 && radius <= kMaxStrokeRadius)) throw HealError::noSource();
    const Image bitmap = renderBitmap(image, kSearchBitmapEdge);
    const double bw = bitmap.width(), bh = bitmap.height(), m = std::min(bw, bh);

    // Flips y to count from the bottom: y = 0.25 on a bitmap 480 high becomes 360. When every
    // point is dropped, the search loop does not run and the result is an empty list, not an
    // error.
    std::vector<ImagePoint> kept;
    for (const ImagePoint& q : points)
        if (std::isfinite(q.x) && std::isfinite(q.y) && q.x >= 0 && q.x <= 1 && q.y >= 0 && q.y <= 1)
            kept.push_back({q.x * bw, (1 - q.y) * bh});

    // The displayed picture is the renderer's geometry of the upright image, so its inverse
    // takes bitmap positions back to the upright image.
    const double W = uprightWidth, H = uprightHeight;
    const CropGeometry geometry(W, H, aspect, crop);
    const Rect F = geometry.frame();
    const double rb = std::max(radius * m, kMinSearchRadius);
    const double margin = kEdgeMargin * rb, keepAway = kKeepAway * rb;

    std::vector<HealSpot> spots;
    for (const ImagePoint& p : kept) {
        throwIfCancelled(stop);
        double best = std::numeric_limits<double>::infinity();
        ImagePoint source{};
        for (double f : kCandidateDistances) {
            for (const Direction& dir : candidateDirections()) {
                const ImagePoint c{p.x + dir.cos * rb * f, p.y + dir.sin * rb * f};
                if (!(c.x >= margin && c.x < bw - margin && c.y >= margin && c.y < bh - margin)) continue;
                // Tested against the whole stroke, not just p, so a source does not copy from
                // another spot being healed: with rb = 24 its centre stays at least 57.6 pixels
                // from every kept point.
                const bool tooClose = std::any_of(kept.begin(), kept.end(), [&](const ImagePoint& k) {
                    return std::hypot(c.x - k.x, c.y - k.y) < keepAway;
                });
                if (tooClose) continue;
                const double score = ringScore(bitmap, p, c, rb);
                if (score < best - kScoreTie) {
                    best = score;
                    source = c;
                }
            }
        }
        if (!std::isfinite(best)) throw HealError::noSource();
        const auto upright = [&](ImagePoint b) {
            return geometry.unmap({F.width * b.x / bw, F.height * b.y / bh});
        };
        const ImagePoint pu = upright(p), cu = upright(source);
        // rb / m is the radius as a share of the shorter displayed side; times that side of the
        // frame and divided by the zoom, it is in upright units. The y offset is pu - cu because a
        // spot's y grows downwards: a source below the point gives a positive value.
        const HealSpot spot{
            .centerX = pu.x / W,
            .centerY = 1 - pu.y / H,
            .radius = std::min(F.width, F.height) * (rb / m) / geometry.zoom() / std::min(W, H),
            .sourceOffsetX = (cu.x - pu.x) / W,
            .sourceOffsetY = (pu.y - cu.y) / H,
        };
        if (!spot.isValid()) throw HealError::noSource();
        spots.push_back(spot);
    }
    return spots;
}

Image apply(const Image& image, std::span<const HealSpot> spots, FrameAspect aspect, double width, double height,
            std::stop_token stop) {
    if (spots.empty()) return image;
    const Rect e = image.extent();
    const Rect A = aspectFrame(Rect{0, 0, width, height}, aspect);
    // Image pixels per upright unit, taken from the width alone, so the image must have the
    // frame's proportions. A zero frame width gives a k that fails the check below.
    const double k = image.width() / A.width, s0 = std::min(width, height);
    const bool placeable = !image.isEmpty() && std::isfinite(k) && k > 0 && std::isfinite(s0) && s0 > 0;
    const int W = image.width(), H = image.height(), channels = image.channels();

    // The spots are composited into one copy of the image, patch by patch, so a spot costs
    // its patch rather than a pass over the whole picture.
    std::optional<ImageBuilder> canvas;
    const auto canvasRow = [&](int j) -> const float* { return canvas->row(j); };

    for (const HealSpot& spot : spots) {
        throwIfCancelled(stop);
        // Checked before `placeable`, so an invalid spot throws even when nothing could be drawn.
        if (!spot.isValid()) throw HealError::noSource();
        if (!placeable) continue;
        const double X = e.x + (spot.centerX * width - A.x) * k;
        const double Y = e.y + ((1 - spot.centerY) * height - A.y) * k;
        const double rp = spot.radius * s0 * k;
        const double half = kPatchHalfSide * rp;
        const Rect patch{X - half, Y - half, 2 * half, 2 * half};
        if (patch.intersection(e).isEmpty()) continue;
        // The patch on the image's pixel grid: columns [c0, c1), rows [j0, j1) from the bottom.
        const long c0 = std::lround(patch.minX() - e.x), c1 = std::lround(patch.maxX() - e.x);
        const long j0 = std::lround(patch.minY() - e.y), j1 = std::lround(patch.maxY() - e.y);
        // A tiny patch can round to nothing: columns 9.7 to 10.3 give 10 at both ends.
        if (c1 <= c0 || j1 <= j0) continue;
        const Rect grid{e.x + double(c0), e.y + double(j0), double(c1 - c0), double(j1 - j0)};

        if (!canvas) {
            canvas.emplace(W, H, channels);
            for (int r = 0; r < H; ++r)
                std::memcpy(canvas->scanline(r), image.scanline(r), sizeof(float) * std::size_t(W) * channels);
        }
        // Both regions are read from the canvas, not from `image`, which is how a later spot sees
        // earlier ones. They are copies, so the write at the end of the loop cannot disturb them.
        const Image destination = region(canvasRow, W, H, channels, e.x, e.y, c0, j0, int(c1 - c0), int(j1 - j0));
        // The source area, moved onto the destination (bilinear, edges of the image extended).
        const double dx = -spot.sourceOffsetX * width * k, dy = spot.sourceOffsetY * height * k;
        const long sc0 = long(std::floor(grid.minX() - dx - e.x)) - 1, sc1 = long(std::ceil(grid.maxX() - dx - e.x)) + 1;
        const long sj0 = long(std::floor(grid.minY() - dy - e.y)) - 1, sj1 = long(std::ceil(grid.maxY() - dy - e.y)) + 1;
        const Image sourceArea = region(canvasRow, W, H, channels, e.x, e.y, sc0, sj0, int(sc1 - sc0), int(sj1 - sj0));
        const Image shifted = imaging::affine(sourceArea, imaging::AffineTransform::translation(dx, dy), grid);

        const double delta =
            std::clamp(ringLuma(destination, X, Y, rp) - ringLuma(shifted, X, Y, rp), -kColorMatchLimit, kColorMatchLimit);
        const float d = float(delta);
        const Image matched = imaging::colorMatrix(shifted, {.bias = {d, d, d, 0}});

        Image mask = imaging::radialGradient(grid, X, Y, kMaskInner * rp, rp, {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
        // Extending the edges first keeps the blur from mixing in emptiness from beyond the grid;
        // the crop then restores the grid's size.
        mask = imaging::crop(imaging::gaussianBlur(mask.clampedToExtent(), kMaskBlur * rp), grid);
        const Image healed = imaging::crop(imaging::blendWithMask(matched, destination, mask), grid);
        // The copy below indexes `healed` by grid offsets, so a result of another size is skipped.
        if (healed.width() != grid.width || healed.height() != grid.height) continue;

        // Only the part inside the image is written: with j0 = -5 the first canvas row is 0, taken
        // from row 5 of `healed`.
        for (long j = std::max(j0, 0L); j < std::min(j1, long(H)); ++j) {
            const float* s = healed.row(int(j - j0));
            float* out = canvas->row(int(j));
            const long from = std::max(c0, 0L), to = std::min(c1, long(W));
            if (to > from)
                std::memcpy(out + from * channels, s + (from - c0) * channels, sizeof(float) * std::size_t(to - from) * channels);
        }
    }
    if (!canvas) return image;
    return std::move(*canvas).build(e.x, e.y, image.edgeMode());
}

}  // namespace quorvel::HealStage
