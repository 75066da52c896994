/*
 * Turns bin values into painter paths, either an open line or the closed area under it. Both
 * builders pass the peak through safePeak once, then place each bin with binPoint. They return
 * early for fewer than two bins because binPoint divides by the bin count less one.
 */
#include "views/controls/HistogramShape.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

QPointF binPoint(const std::vector<float>& values, std::size_t j, double peak, const QRectF& rect) {
    const double n = static_cast<double>(values.size());
    double level = static_cast<double>(values[j]) / peak;
    if (!std::isfinite(level)) level = level > 0 ? 1 : 0;  // NaN bins lie on the bottom
    // The first bin lies on the left edge and the last on the right: five bins across a width of
    // 100 stand 25 apart.
    const double x = rect.left() + rect.width() * static_cast<double>(j) / (n - 1);
    return {x, rect.bottom() - rect.height() * std::clamp(level, 0.0, 1.0)};
}

// The finite check comes first because a NaN or infinite peak would pass through std::max; such a
// peak becomes 1.
double safePeak(double peak) { return std::isfinite(peak) ? std::max(peak, kHistogramMinimumPeak) : 1.0; }

}  // namespace

QPainterPath histogramLinePath(const std::vector<float>& values, double peak, const QRectF& rect) {
    QPainterPath path;
    if (values.size() < 2) return path;
    const double p = safePeak(peak);
    path.moveTo(binPoint(values, 0, p, rect));
    for (std::size_t j = 1; j < values.size(); ++j) path.lineTo(binPoint(values, j, p, rect));
    return path;
}

QPainterPath histogramAreaPath(const std::vector<float>& values, double peak, const QRectF& rect) {
    QPainterPath path;
    if (values.size() < 2) return path;
    const double p = safePeak(peak);
    path.moveTo(rect.left(), rect.bottom());
    for (std::size_t j = 0; j < values.size(); ++j) path.lineTo(binPoint(values, j, p, rect));
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

}  // namespace quorvel
