// PhotoCullingScorer: the face adapter, the eye measure and the sharpness measure.
#include "intelligence/PhotoCullingScorer.hpp"

#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {

std::vector<CullingFace> PhotoCullingScorer::normalisedFaces(const std::vector<VisionFace>& faces,
                                                             const Rect& serviceExtent) {
    std::vector<CullingFace> out;
    if (serviceExtent.isEmpty()) return out;
    out.reserve(faces.size());
    for (const VisionFace& face : faces) {
        const Rect& b = face.bounds;
        CullingFace f;
        f.box = Rect{(b.x - serviceExtent.x) / serviceExtent.width, (b.y - serviceExtent.y) / serviceExtent.height,
                     b.width / serviceExtent.width, b.height / serviceExtent.height};
        f.confidence = face.confidence;
        f.landmarkConfidence = face.landmarkConfidence;
        f.yaw = face.yaw;
        f.pitch = face.pitch;
        // Eye points relative to a box without area cannot be normalised: no eye regions.
        if (!b.isEmpty()) {
            auto toBox = [&b](const std::vector<VisionPoint>& points) {
                std::vector<VisionPoint> n;
                n.reserve(points.size());
                for (const VisionPoint& p : points) n.push_back({(p.x - b.x) / b.width, (p.y - b.y) / b.height});
                return n;
            };
            f.leftEye = toBox(face.leftEye);
            f.rightEye = toBox(face.rightEye);
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<double> PhotoCullingScorer::eyeOpenness(const std::vector<VisionPoint>& points, const Rect& box,
                                                      double width, double height) {
    // Only distances matter, so the box origin is not added.
    std::vector<VisionPoint> px;
    px.reserve(points.size());
    for (const VisionPoint& p : points) px.push_back({p.x * box.width * width, p.y * box.height * height});
    if (px.size() < kEyePoints) return std::nullopt;

    double d = 0;
    std::size_t a = 0, b = 0;
    for (std::size_t i = 0; i < px.size(); ++i)
        for (std::size_t j = 0; j < px.size(); ++j) {
            const double distance = std::hypot(px[j].x - px[i].x, px[j].y - px[i].y);
            if (distance > d) {  // strictly greater: the first farthest pair is kept
                d = distance;
                a = i;
                b = j;
            }
        }
    if (!(d >= kEyeWidth) || !std::isfinite(d)) return std::nullopt;

    const double ux = (px[b].x - px[a].x) / d, uy = (px[b].y - px[a].y) / d;
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (const VisionPoint& p : px) {
        const double across = p.y * ux - p.x * uy;
        lowest = std::min(lowest, across);
        highest = std::max(highest, across);
    }
    const double ratio = (highest - lowest) / d;
    if (!std::isfinite(ratio)) return std::nullopt;
    return ratio;
}

std::optional<double> PhotoCullingScorer::eyesOpen(const std::vector<CullingFace>& faces, double width, double height) {
    std::optional<double> least;
    for (const CullingFace& face : faces) {
        // Tested in this order; confidences compare in single precision, as the detector
        // reports them.
        if (!(float(face.confidence) >= kFaceConfidence)) continue;
        if (!(face.box.width * width >= kFaceWidth)) continue;
        if (face.yaw && !(std::abs(*face.yaw) < kYawLimit)) continue;
        if (face.pitch && !(std::abs(*face.pitch) < kPitchLimit)) continue;
        if (!(float(face.landmarkConfidence) >= kFaceConfidence)) continue;
        if (face.leftEye.empty() || face.rightEye.empty()) continue;
        const std::optional<double> left = eyeOpenness(face.leftEye, face.box, width, height);
        const std::optional<double> right = eyeOpenness(face.rightEye, face.box, width, height);
        if (!left || !right) continue;
        // The more open eye decides (a wink is not a blink).
        const double value = std::min(std::max(*left, *right) / kOpenEyeRatio, 1.0);
        least = least ? std::min(*least, value) : value;
    }
    return least;
}

PhotoCullingScorer::SharpnessRegion PhotoCullingScorer::sharpnessRegion(const std::vector<CullingFace>& faces,
                                                                        const Rect& extent) {
    if (faces.empty()) return {extent, kFrameWorkingSize};
    const CullingFace* largest = &faces.front();
    for (const CullingFace& face : faces)
        if (face.box.width * face.box.height > largest->box.width * largest->box.height) largest = &face;
    const Rect& b = largest->box;
    const Rect pixels{extent.x + b.x * extent.width, extent.y + b.y * extent.height, b.width * extent.width,
                      b.height * extent.height};
    return {pixels.intersection(extent), kFaceWorkingSize};
}

std::optional<double> PhotoCullingScorer::sharpness(const Image& region, int workingSize) {
    const Rect e = region.extent();
    if (!std::isfinite(e.width) || !std::isfinite(e.height) || region.isEmpty()) return std::nullopt;
    const double longer = std::max(e.width, e.height), shorter = std::min(e.width, e.height);
    if (longer < workingSize) return std::nullopt;  // regions are never enlarged
    if (shorter < kSmallestRegionSide) return std::nullopt;
    const double s = workingSize / longer;
    // The long side comes out at the working size even where s x longer rounds just below it.
    const int w = int(std::floor(e.width * s + 1e-9)), h = int(std::floor(e.height * s + 1e-9));
    if (w < kSmallestWorkingSide || h < kSmallestWorkingSide) return std::nullopt;

    // BT.709 luma of the linear values (a grey image reads as r = g = b), then the
    // antialiased Lanczos of the image layer: noise finer than the working grid is filtered
    // out rather than folded back as false detail, and its taps beyond the region read the
    // edge pixels, so a uniform region stays uniform. Both are linear, so taking the luma
    // first gives the luma of the scaled picture at a third of the scaling work.
    const int channels = region.channels();
    ImageBuilder lumaBuilder(region.width(), region.height(), 1);
    for (int r = 0; r < region.height(); ++r) {
        const float* p = region.scanline(r);
        float* out = lumaBuilder.scanline(r);
        for (int x = 0; x < region.width(); ++x, p += channels)
            out[x] = channels >= 3 ? 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2] : p[0];
    }
    const Image scaled = imaging::scale(std::move(lumaBuilder).build(0, 0, EdgeMode::clamped), s,
                                        imaging::ScaleQuality::lanczos);
    if (scaled.width() < w || scaled.height() < h) return std::nullopt;

    // The working rectangle (0, 0, w, h), one float per pixel.
    std::vector<float> luma(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) std::copy_n(scaled.row(y), w, luma.data() + std::ptrdiff_t(y) * w);

    // 4-neighbour Laplacian over the interior only, so edge handling cannot change the result.
    // The float resampling leaves a flat region a few units in the last place uneven; a
    // Laplacian within that rounding floor is no detail and counts as 0, so a uniform region
    // scores exactly 0. The floor is some 1e-5 of the luma, far below one 8-bit step.
    constexpr double kRoundingFloor = 64.0 * std::numeric_limits<float>::epsilon();
    double sum = 0, sumSquares = 0;
    for (int y = 1; y < h - 1; ++y) {
        const float* above = luma.data() + std::ptrdiff_t(y - 1) * w;
        const float* here = luma.data() + std::ptrdiff_t(y) * w;
        const float* below = luma.data() + std::ptrdiff_t(y + 1) * w;
        for (int x = 1; x < w - 1; ++x) {
            const float laplacian = above[x] + here[x - 1] - 4.0f * here[x] + here[x + 1] + below[x];
            const double magnitude = std::abs(double(above[x])) + std::abs(double(here[x - 1])) +
                                     4.0 * std::abs(double(here[x])) + std::abs(double(here[x + 1])) +
                                     std::abs(double(below[x]));
            const double v = std::abs(double(laplacian)) <= kRoundingFloor * magnitude ? 0.0 : double(laplacian) * 255.0;
            if (!std::isfinite(v)) return std::nullopt;
            sum += v;
            sumSquares += v * v;
        }
    }
    const double n = double(w - 2) * double(h - 2);
    const double mean = sum / n;
    const double variance = sumSquares / n - mean * mean;
    if (!std::isfinite(variance)) return std::nullopt;
    return std::max(variance, 0.0);  // rounding can make it slightly negative
}

}  // namespace quorvel
