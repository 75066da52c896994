// GrabCut segmentation of people and foreground (see detail/GrabCut.hpp), and the shared
// GrabCut run of every seeding (detail/GrabCutSeeds.hpp).
#include "platform/vision/detail/GrabCut.hpp"
#include "platform/vision/detail/GrabCutSeeds.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvel::vision::detail {

// The long side in work pixels and the number of GrabCut iterations. The last return serves a
// value outside the three cases.
GrabCutSetting grabCutSetting(MaskQuality quality) {
    switch (quality) {
    case MaskQuality::fast: return {256, 2};
    case MaskQuality::balanced: return {320, 3};
    case MaskQuality::accurate: return {448, 4};
    }
    return {384, 3};
}

namespace {

// Fills the part of `rect` (work pixels, y up, fractional) that lies in the mask with `label`.
void paint(cv::Mat& mask, double x0, double y0, double x1, double y1, std::uint8_t label) {
    const int rows = mask.rows, cols = mask.cols;
    // Bounds round outwards, so partly covered pixels are painted: 2.3 to 4.1 fills columns 2, 3
    // and 4. Rows are flipped: in a mask of 100 rows, y from 10 to 30 becomes rows 70 to 89.
    const int c0 = std::clamp(int(std::floor(x0)), 0, cols), c1 = std::clamp(int(std::ceil(x1)), 0, cols);
    // y up: the top row of the mask is y = rows.
    const int r0 = std::clamp(int(std::floor(rows - y1)), 0, rows), r1 = std::clamp(int(std::ceil(rows - y0)), 0, rows);
    // A rectangle wholly outside the mask clamps to an empty range and paints nothing.
    if (c0 >= c1 || r0 >= r1) return;
    mask(cv::Range(r0, r1), cv::Range(c0, c1)).setTo(label);
}

}  // namespace

cv::Mat workPixels(const Image& image, int width, int height) {
    const Image small =
        imaging::resize(imaging::srgbEncoded(image.placedAt(0, 0)), width, height, imaging::ScaleQuality::area);
    cv::Mat pixels(height, width, CV_8UC3);
    small.toInterleaved8(pixels.data, pixels.step[0], 3);
    return pixels;
}

// `foreground` only widens the body area. No result means an empty image, no faces, too small a
// work size, seeds lacking sure background or sure subject, or a failed or empty segmentation.
std::optional<Image> segmentPeople(const Image& image, std::span<const Rect> faces, MaskQuality quality,
                                   bool foreground) {
    if (image.isEmpty() || faces.empty()) return std::nullopt;
    const Rect e = image.extent();
    const GrabCutSetting setting = grabCutSetting(quality);
    const double longSide = std::max(e.width, e.height);
    // The cap at 1 means small images are not enlarged. At the balanced setting, 4000 x 3000 gives
    // k = 0.08 and a work size of 320 x 240.
    const double k = std::min(1.0, setting.longSide / longSide);
    const int w = std::max(1, int(std::lround(e.width * k))), h = std::max(1, int(std::lround(e.height * k)));
    // Very long, thin images end here: 4000 x 60 at the balanced setting would be only 5 pixels
    // high.
    if (w < 8 || h < 8) return std::nullopt;

    const cv::Mat pixels = workPixels(image, w, h);

    // All starts as certain background, which GrabCut does not relabel, so the subject can't grow
    // beyond the areas painted below.
    cv::Mat mask(h, w, CV_8UC1, cv::Scalar(cv::GC_BGD));
    const double bodyHalfWidth = foreground ? 3.0 : 2.2;
    for (const Rect& face : faces) {
        const double fx = (face.x - e.x) * k, fy = (face.y - e.y) * k, fw = face.width * k, fh = face.height * k;
        if (!(fw > 0) || !(fh > 0)) continue;
        const double cx = fx + fw / 2;
        // Head and hair: twice the face's width, from its lower edge to 1.7 face heights above
        // that edge. The next call adds the body, from there down to the bottom of the picture. A
        // face 40 wide centred at 120 gets a body from 32 to 208, or 0 to 240 for the foreground.
        paint(mask, fx - 0.5 * fw, fy, fx + 1.5 * fw, fy + 1.7 * fh, cv::GC_PR_FGD);
        paint(mask, cx - bodyHalfWidth * fw, 0, cx + bodyHalfWidth * fw, fy, cv::GC_PR_FGD);
    }
    // Certain seeds need a second pass over the faces: in a single one, the probable area of a
    // later person could overwrite the seeds of an earlier one.
    for (const Rect& face : faces) {
        const double fx = (face.x - e.x) * k, fy = (face.y - e.y) * k, fw = face.width * k, fh = face.height * k;
        if (!(fw > 0) || !(fh > 0)) continue;
        const double cx = fx + fw / 2;
        // The middle 60 percent of the face box, leaving out its borders, where background may
        // show. The call after it marks a narrower strip below the face as certain too.
        paint(mask, fx + 0.2 * fw, fy + 0.2 * fh, fx + 0.8 * fw, fy + 0.8 * fh, cv::GC_FGD);
        paint(mask, cx - 0.4 * fw, fy - 1.2 * fh, cx + 0.4 * fw, fy, cv::GC_FGD);
    }
    // GrabCut needs samples of both sides to model their colours.
    if (cv::countNonZero(mask == cv::GC_BGD) == 0 || cv::countNonZero(mask == cv::GC_FGD) == 0) return std::nullopt;
    return segmentSeeded(image, pixels, mask, setting.iterations);
}

// `pixels` and `mask` must have the same size, and `mask` is overwritten with the final labels.
// `image` is the full-size original, used to refine the edges. An OpenCV error gives no mask
// rather than an exception.
std::optional<Image> segmentSeeded(const Image& image, const cv::Mat& pixels, cv::Mat& mask, int iterations) {
    const Rect e = image.extent();
    const int w = pixels.cols, h = pixels.rows;
    try {
        cv::Mat bgdModel, fgdModel;
        // GrabCut seeds its colour models with k-means on this thread's generator; a fixed
        // state makes the same picture give the same mask every time.
        cv::theRNG().state = 0x5175'6f72'7665'6c00ULL;
        // The empty rectangle is ignored in this mode, where all seeding comes from `mask`.
        cv::grabCut(pixels, mask, cv::Rect(), bgdModel, fgdModel, iterations, cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    cv::Mat labels = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);  // 255 on the subject
    if (cv::countNonZero(labels) == 0) return std::nullopt;

    const Image hard = Image::fromInterleaved8(labels.data, w, h, 1, labels.step[0]);
    const Image stretched = imaging::resize(hard.withEdgeMode(EdgeMode::clamped), image.width(), image.height(),
                                            imaging::ScaleQuality::linear)
                                .withEdgeMode(EdgeMode::transparent);
    // The filter radius grows with the picture but not below 2: a long side of 4000 gives 32,
    // while 200 would give 1.6 and is raised to 2.
    const double radius = std::max(0.008 * std::max(e.width, e.height), 2.0);
    const Image refined = imaging::guidedFilter(stretched, image.placedAt(0, 0), radius, 1e-3);
    // The guided filter fits local linear models and can overshoot, so values are clamped before
    // the mask moves back to the input's origin.
    return imaging::colorClamp(refined).placedAt(e.x, e.y);
}

}  // namespace quorvel::vision::detail
