#include "platform/imaging/Registration.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/detail/Cv.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace quorvel::imaging {

using namespace detail;

namespace {
cv::Mat grey(const Image& image) {
    cv::Mat m = matView(image), g;
    if (image.channels() == 1) return m.clone();
    // static_cast, not float(...): written as functional casts the line would declare a
    // function (the most vexing parse), which clang rejects.
    const cv::Matx13f k(static_cast<float>(color::kRec709Luma[0]), static_cast<float>(color::kRec709Luma[1]),
                        static_cast<float>(color::kRec709Luma[2]));
    if (image.channels() == 4) {
        cv::Matx14f k4(k(0), k(1), k(2), 0.0f);
        cv::transform(m, g, k4);
    } else {
        cv::transform(m, g, k);
    }
    return g;
}
}  // namespace

std::optional<Registration> registerTranslation(const Image& reference, const Image& moving) {
    if (reference.isEmpty() || moving.isEmpty()) return std::nullopt;
    if (reference.width() < 8 || reference.height() < 8) return std::nullopt;
    const Image aligned = crop(moving.clampedToExtent(), reference.extent());
    if (aligned.width() != reference.width() || aligned.height() != reference.height()) return std::nullopt;
    cv::Mat a = grey(reference), b = grey(aligned), window;
    cv::createHanningWindow(window, a.size(), CV_32F);
    double response = 0.0;
    // The shift of b against a in buffer coordinates (x right, y down).
    const cv::Point2d shift = cv::phaseCorrelate(a, b, window, &response);
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return std::nullopt;
    // Undo it; y flips because the buffer runs top-down while extents run bottom-up.
    return Registration{-shift.x, shift.y, response};
}

}  // namespace quorvel::imaging
