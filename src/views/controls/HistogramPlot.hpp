#pragma once
// The histogram panel's painted layers: the rounded ground, the plot (grid and the red, green,
// blue and luma areas, screen-blended and sharing one peak) and the border. The caption and
// the clipping markers sit over it in HistogramView.qml. Takes no input.
#include <QPainter>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "render/Histogram.hpp"

namespace quorvel {

class HistogramPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A Histogram or an optional one; anything else (`undefined`) means it is being computed.
    Q_PROPERTY(QVariant histogram READ histogramVariant WRITE setHistogramVariant NOTIFY histogramChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(double topInset READ topInset NOTIFY compactChanged)

public:
    explicit HistogramPlot(QQuickItem* parent = nullptr);

    static constexpr double kFullHeight = 92;
    static constexpr double kCompactHeight = 64;

    const std::optional<Histogram>& histogram() const { return histogram_; }
    void setHistogram(std::optional<Histogram> histogram);
    QVariant histogramVariant() const;
    void setHistogramVariant(const QVariant& value);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    // The plot's top inset: 16 compact, else 22.
    double topInset() const { return compact_ ? 16 : 22; }

    // The plot area of a W by H canvas: 4 in from the sides, `topInset` from the top and 3 from
    // the bottom; never of negative size.
    static QRectF plotArea(QSizeF size, double topInset);
    // The grid and, with a histogram, its four series in `painter`'s current state.
    static void drawPlot(QPainter& painter, QSizeF size, double topInset, const Histogram* histogram);

    void paint(QPainter* painter) override;

signals:
    void histogramChanged();
    void compactChanged();

private:
    std::optional<Histogram> histogram_;
    bool compact_ = false;
};

}  // namespace quorvel
