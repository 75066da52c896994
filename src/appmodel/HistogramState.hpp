#pragma once
// The active photo's histogram, the clipping-warning switches and the overlay that marks
// clipped pixels. Never saved. A histogram notifies on every assignment (histograms are not
// compared); the switches and the overlay only on a real change, the overlay by identity.
// Main thread only.
#include <QObject>

#include <memory>
#include <optional>

#include "platform/imaging/Image.hpp"
#include "render/Histogram.hpp"

namespace quorvel {

using OptionalHistogram = std::optional<Histogram>;
using HistogramClipping = Histogram::Clipping;
// Shared, immutable; two handles are the same overlay only when they point at one image.
using ImageHandle = std::shared_ptr<const Image>;

class HistogramState : public QObject {
    Q_OBJECT
    Q_PROPERTY(OptionalHistogram histogram READ histogram WRITE setHistogram NOTIFY histogramChanged)
    Q_PROPERTY(HistogramClipping clipping READ clipping WRITE setClipping NOTIFY clippingChanged)
    Q_PROPERTY(ImageHandle clippingOverlay READ clippingOverlay WRITE setClippingOverlay
                   NOTIFY clippingOverlayChanged)
    Q_PROPERTY(bool isShadowClipped READ isShadowClipped NOTIFY histogramChanged)
    Q_PROPERTY(bool isHighlightClipped READ isHighlightClipped NOTIFY histogramChanged)

public:
    explicit HistogramState(QObject* parent = nullptr);

    const OptionalHistogram& histogram() const { return histogram_; }
    HistogramClipping clipping() const { return clipping_; }
    const ImageHandle& clippingOverlay() const { return clippingOverlay_; }

    void setHistogram(OptionalHistogram value);
    void setClipping(HistogramClipping value);
    void setClippingOverlay(ImageHandle value);

    // More than 1.5 % of luma or of any colour channel in the first (shadow) or last
    // (highlight) bin. False without a histogram; independent of the switches.
    bool isShadowClipped() const;
    bool isHighlightClipped() const;

signals:
    void histogramChanged();
    void clippingChanged();
    void clippingOverlayChanged();

private:
    OptionalHistogram histogram_;
    HistogramClipping clipping_;
    ImageHandle clippingOverlay_;
};

}  // namespace quorvel
