// The salient subject of a picture without people (see detail/Saliency.hpp).
#include "platform/vision/detail/Saliency.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/detail/GrabCut.hpp"
#include "platform/vision/detail/GrabCutSeeds.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::vision::detail {

namespace {

// Finds the one subject that stands out in a picture and returns its mask, or nothing when no
// subject is distinct enough. `segmentSalientSubject` shrinks the image to a work size, and
// `saliencyMap` scores each work pixel by running `spectralResidual` on three colour channels at
// several scales. The high scores are reduced to a padded box, the box becomes GrabCut seed
// labels, and `segmentSeeded` turns those into the mask. Each stage can end the search early with
// an empty result, and later stages rely on those exits.
constexpr int kSaliencySides[] = {32, 64, 128};
constexpr double kCentreSigma = 0.3;
constexpr double kBoxShare = 0.05;
constexpr double kBoxPad = 0.1;
constexpr double kBorderBand = 0.04;

// Takes one CV_32F channel. The second plane is the imaginary part, zero because the input is
// real.
cv::Mat spectralResidual(const cv::Mat& channel) {
    cv::Mat planes[] = {channel.clone(), cv::Mat::zeros(channel.size(), CV_32F)};
    cv::Mat spectrum;
    cv::merge(planes, 2, spectrum);
    cv::dft(spectrum, spectrum);
    cv::split(spectrum, planes);
    cv::Mat amplitude, phase;
    cv::cartToPolar(planes[0], planes[1], amplitude, phase);
    cv::Mat logAmplitude;
    // The small offset keeps the logarithm finite where a frequency has no amplitude, as in a
    // constant channel.
    cv::log(amplitude + 1e-6f, logAmplitude);
    cv::Mat localMean;
    cv::blur(logAmplitude, localMean, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    // Subtracting logarithms divides each amplitude by its neighbourhood's geometric mean, so
    // smooth stretches of the spectrum flatten to about 1 and only the unusual frequencies stay
    // strong. The phase is untouched, which is what keeps the result in place in the picture.
    cv::exp(logAmplitude - localMean, amplitude);
    cv::polarToCart(amplitude, phase, planes[0], planes[1]);
    cv::merge(planes, 2, spectrum);
    cv::dft(spectrum, spectrum, cv::DFT_INVERSE | cv::DFT_SCALE);
    cv::split(spectrum, planes);
    cv::Mat magnitude;
    cv::magnitude(planes[0], planes[1], magnitude);
    return magnitude.mul(magnitude);
}

// The saliency map of `pixels` (8-bit sRGB), 0...1, at their size; empty for a flat picture.
// Maps at three scales are averaged, so large subjects stand out as well as small ones.
cv::Mat saliencyMap(const cv::Mat& pixels) {
    const int w = pixels.cols, h = pixels.rows;
    cv::Mat rgb;
    pixels.convertTo(rgb, CV_32F, 1.0 / 255);
    cv::Mat c[3];
    cv::split(rgb, c);
    cv::Scalar mean, deviation, chroma;
    cv::meanStdDev((c[0] + c[1] + c[2]) / 3, mean, deviation);
    cv::meanStdDev(c[0] - c[1], mean, chroma);
    // Luma and red-green must both be nearly constant. Without this exit the rescaling below would
    // stretch faint noise to the full 0...1.
    if (deviation[0] < 0.01 && chroma[0] < 0.01) return {};
    cv::Mat sum = cv::Mat::zeros(pixels.size(), CV_32F);
    for (const int side : kSaliencySides) {
        // Scaled by the long side, so the shape is kept: 320 x 240 at side 64 becomes 64 x 48.
        const double k = double(side) / std::max(w, h);
        cv::Mat small;
        cv::resize(rgb, small, cv::Size(std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k)))), 0,
                   0, cv::INTER_AREA);
        cv::Mat s[3];
        cv::split(small, s);
        cv::Mat map = spectralResidual((s[0] + s[1] + s[2]) / 3) + spectralResidual(s[0] - s[1]) +
                      spectralResidual(s[2] - (s[0] + s[1]) / 2);
        cv::GaussianBlur(map, map, cv::Size(), 0.04 * side, 0.04 * side, cv::BORDER_REPLICATE);
        double lowest = 0, highest = 0;
        cv::minMaxLoc(map, &lowest, &highest);
        // A constant map would divide by zero in the rescaling, so that scale adds nothing.
        if (!(highest > lowest)) continue;
        cv::Mat full;
        cv::resize((map - lowest) / (highest - lowest), full, pixels.size(), 0, 0, cv::INTER_LINEAR);
        // Each scale is brought to 0...1 before it is added, so all weigh the same. The sum needs
        // no division by the number of scales because the end of the function rescales it.
        sum += full;
    }
    // Photographs put their subject towards the middle: a broad centre prior.
    for (int r = 0; r < h; ++r) {
        float* row = sum.ptr<float>(r);
        const double v = (r + 0.5) / h - 0.5;
        for (int i = 0; i < w; ++i) {
            const double u = (i + 0.5) / w - 0.5;
            // The weight is about 1 at the centre, 0.25 at the middle of an edge and 0.06 in a
            // corner.
            row[i] *= float(std::exp(-(u * u + v * v) / (2 * kCentreSigma * kCentreSigma)));
        }
    }
    double lowest = 0, highest = 0;
    cv::minMaxLoc(sum, &lowest, &highest);
    if (!(highest > lowest)) return {};
    return (sum - lowest) / (highest - lowest);
}

// The value below which `share` of the values lie.
int percentile(std::vector<int> values, double share) {
    // Needs at least one value, as size() - 1 would wrap for an empty list. The index is rounded
    // down: a share of 0.05 of 1000 values picks index 49.
    const auto at = values.begin() + std::ptrdiff_t(std::clamp(share, 0.0, 1.0) * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace

std::optional<Image> segmentSalientSubject(const Image& image) {
    if (image.isEmpty()) return std::nullopt;
    const GrabCutSetting setting = grabCutSetting(MaskQuality::balanced);
    const Rect e = image.extent();
    // Capped at 1, so small pictures are never enlarged.
    const double k = std::min(1.0, setting.longSide / std::max(e.width, e.height));
    const int w = std::max(1, int(std::lround(e.width * k))), h = std::max(1, int(std::lround(e.height * k)));
    if (w < 16 || h < 16) return std::nullopt;
    const cv::Mat pixels = workPixels(image, w, h);
    const cv::Mat saliency = saliencyMap(pixels);
    if (saliency.empty()) return std::nullopt;

    // Salient pixels and the box around them.
    const double threshold = 2 * cv::mean(saliency)[0];
    const cv::Mat salient = saliency > threshold;
    std::vector<int> xs, ys;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (salient.at<std::uint8_t>(r, c)) xs.push_back(c), ys.push_back(r);
    // The 16-pixel minimum above makes this limit at least 1 (256 / 200), so the lists handed to
    // `percentile` are never empty.
    if (xs.size() < std::size_t(w) * std::size_t(h) / 200) return std::nullopt;
    const int padX = int(std::lround(kBoxPad * w)), padY = int(std::lround(kBoxPad * h));
    // The upper ends are exclusive, hence the + 1. Taking percentiles instead of extremes keeps a
    // few stray pixels from stretching the box.
    const int x0 = std::max(0, percentile(xs, kBoxShare) - padX), x1 = std::min(w, percentile(xs, 1 - kBoxShare) + padX + 1);
    const int y0 = std::max(0, percentile(ys, kBoxShare) - padY), y1 = std::min(h, percentile(ys, 1 - kBoxShare) + padY + 1);

    // Spread over nearly the whole frame, as in a landscape or a texture: no one subject.
    if (double(x1 - x0) * double(y1 - y0) > 0.85 * double(w) * h) return std::nullopt;

    // Probably subject in the box, probably background elsewhere, background at the frame's
    // edge outside the box.
    cv::Mat mask(h, w, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    const int band = std::max(1, int(std::lround(kBorderBand * std::max(w, h))));
    mask.rowRange(0, band).setTo(cv::GC_BGD);
    mask.rowRange(h - band, h).setTo(cv::GC_BGD);
    mask.colRange(0, band).setTo(cv::GC_BGD);
    mask.colRange(w - band, w).setTo(cv::GC_BGD);
    // Set after the border bands, so a subject cut off by the frame stays probable subject right
    // up to the edge.
    mask(cv::Range(y0, y1), cv::Range(x0, x1)).setTo(cv::GC_PR_FGD);
    std::optional<Image> subject = segmentSeeded(image, pixels, mask, setting.iterations);
    if (!subject) return std::nullopt;
    // More than a speck.
    const cv::Mat labels = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    if (double(cv::countNonZero(labels)) < 0.01 * double(w) * h) return std::nullopt;
    return subject;
}

}  // namespace quorvel::vision::detail
