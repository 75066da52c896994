/*
 * Answers vision requests from a preset script, scaling its unit coordinates to the extent of the
 * image given and never looking at the pixels. Each request is counted before the input is
 * checked, so calls on empty images or without a scripted region count too.
 */
#include "platform/vision/FakeVisionService.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

VisionPoint place(const Rect& e, const VisionPoint& p) { return {e.x + p.x * e.width, e.y + p.y * e.height}; }

}  // namespace

std::vector<VisionFace> FakeVisionService::faces(const Image& image) const {
    ++faceCalls;
    if (image.isEmpty()) return {};
    const Rect e = image.extent();
    std::vector<VisionFace> out;
    // Each face is taken by value, so mapping it leaves the script in unit coordinates for the
    // next call.
    for (VisionFace face : unitFaces) {
        const Rect u = face.bounds;
        face.bounds = Rect{e.x + u.x * e.width, e.y + u.y * e.height, u.width * e.width, u.height * e.height};
        for (VisionPoint& p : face.leftEye) p = place(e, p);
        for (VisionPoint& p : face.rightEye) p = place(e, p);
        out.push_back(std::move(face));
    }
    return out;
}

Image FakeVisionService::unitRegionMask(const Rect& extent, const Rect& unit) {
    const int w = std::max(1, int(std::lround(extent.width))), h = std::max(1, int(std::lround(extent.height)));
    ImageBuilder b(w, h, 1);
    const double x0 = unit.x * w, x1 = (unit.x + unit.width) * w;
    const double y0 = unit.y * h, y1 = (unit.y + unit.height) * h;
    for (int y = 0; y < h; ++y) {
        float* row = b.row(y);
        const double cy = y + 0.5;
        for (int x = 0; x < w; ++x) {
            const double cx = x + 0.5;
            row[x] = (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) ? 1.0f : 0.0f;
        }
    }
    return std::move(b).build(extent.x, extent.y);
}

std::optional<Image> FakeVisionService::personMask(const Image& image, MaskQuality quality) const {
    ++personMaskCalls;
    lastPersonQuality = quality;
    if (image.isEmpty() || !personRegion) return std::nullopt;
    return unitRegionMask(image.extent(), *personRegion);
}

std::optional<Image> FakeVisionService::foregroundMask(const Image& image) const {
    ++foregroundMaskCalls;
    if (image.isEmpty() || !foregroundRegion) return std::nullopt;
    return unitRegionMask(image.extent(), *foregroundRegion);
}

}  // namespace quorvel
