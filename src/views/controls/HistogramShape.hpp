#pragma once
// One histogram curve as a filled area, shared by the histogram view and the tone-curve
// canvas. Bins are drawn as they come: a peak of zero counts as a tiny positive peak and
// bins above it are held at the top edge, so nothing is drawn outside the rectangle.
#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace quorvel {

// The smallest peak the bins are measured against.
inline constexpr double kHistogramMinimumPeak = 0.000001;

// The line through the bins, left to right across `rect`; empty for fewer than two bins.
QPainterPath histogramLinePath(const std::vector<float>& values, double peak, const QRectF& rect);
// The area under that line: from the bottom-left corner through the bins to the
// bottom-right corner, closed. Empty for fewer than two bins.
QPainterPath histogramAreaPath(const std::vector<float>& values, double peak, const QRectF& rect);

struct HistogramShape {
    std::vector<float> values;
    float peak = 0;

    QPainterPath path(const QRectF& rect) const { return histogramAreaPath(values, peak, rect); }
};

}  // namespace quorvel
