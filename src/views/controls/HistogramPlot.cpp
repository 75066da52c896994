/*
 * Paints a histogram as overlapping filled curves on a rounded panel with three vertical grid
 * lines. Changing the histogram or the compact flag schedules a repaint; paint then fills the
 * ground, lets drawPlot add the grid and curves, and strokes the border last so that it lies on
 * top. Without a histogram the panel and grid are still drawn.
 */
#include "views/controls/HistogramPlot.hpp"

#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "appmodel/HistogramState.hpp"
#include "views/controls/HistogramShape.hpp"
#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

struct Series {
    // A pointer to member, so one loop can pick each bin list out of whichever histogram is passed
    // in.
    const std::vector<float> Histogram::*bins;
    QColor color;
    double fill;
    double line;
};

}  // namespace

HistogramPlot::HistogramPlot(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void HistogramPlot::setHistogram(std::optional<Histogram> histogram) {
    histogram_ = std::move(histogram);
    emit histogramChanged();
    update();
}

QVariant HistogramPlot::histogramVariant() const {
    return histogram_ ? QVariant::fromValue(*histogram_) : QVariant();
}

void HistogramPlot::setHistogramVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<OptionalHistogram>()) setHistogram(value.value<OptionalHistogram>());
    else if (value.metaType() == QMetaType::fromType<Histogram>()) setHistogram(value.value<Histogram>());
    else setHistogram(std::nullopt);
}

void HistogramPlot::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    emit compactChanged();
    update();
}

QRectF HistogramPlot::plotArea(QSizeF size, double topInset) {
    // Leaves 4 at each side and 3 below: a size of 100 by 60 with a top inset of 10 gives a plot
    // of 92 by 47 at (4, 10). Sizes too small for the margins give zero, not a negative extent.
    return {4, topInset, std::max(size.width() - 8, 0.0), std::max(size.height() - topInset - 3, 0.0)};
}

void HistogramPlot::drawPlot(QPainter& painter, QSizeF size, double topInset, const Histogram* histogram) {
    const QRectF plot = plotArea(size, topInset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(QuorvelPalette::color("hairline"), 0.85), 0.5));
    for (int i = 1; i <= 3; ++i) {
        const double x = plot.left() + plot.width() * i / 4;
        // The lines start at 4 whatever the top inset, so they run up through the space above the
        // curves.
        painter.drawLine(QPointF(x, 4), QPointF(x, plot.bottom()));
    }
    if (histogram) {
        // Screen blending lightens where curves overlap, so a later series does not simply cover
        // the earlier ones.
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        const Series series[] = {
            {&Histogram::red, QColor::fromRgbF(0.96f, 0.30f, 0.28f), 0.24, 0.75},
            {&Histogram::green, QColor::fromRgbF(0.28f, 0.86f, 0.44f), 0.24, 0.75},
            {&Histogram::blue, QColor::fromRgbF(0.30f, 0.56f, 0.98f), 0.26, 0.78},
            {&Histogram::luma, QuorvelPalette::color("cream"), 0.14, 0.55},
        };
        for (const Series& s : series) {
            const std::vector<float>& bins = histogram->*s.bins;
            // A single bin spans no width to draw across, so lists with fewer than two are skipped
            // and the remaining series still drawn.
            if (bins.size() < 2) continue;
            // Every series is given the histogram's one peak, not a peak of its own.
            painter.fillPath(histogramAreaPath(bins, histogram->peak, plot), withOpacity(s.color, s.fill));
            painter.strokePath(histogramLinePath(bins, histogram->peak, plot), QPen(withOpacity(s.color, s.line), 0.8));
        }
    }
    // Undoes the pen, brush and blend mode set here, so the caller's painter comes back as it was
    // passed in.
    painter.restore();
}

void HistogramPlot::paint(QPainter* painter) {
    const QSizeF size(width(), height());
    if (size.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter->fillPath(ground, QuorvelPalette::color("background"));
    drawPlot(*painter, size, topInset(), histogram_ ? &*histogram_ : nullptr);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->strokePath(ground, QPen(QuorvelPalette::color("hairline"), 0.75));
}

}  // namespace quorvel
