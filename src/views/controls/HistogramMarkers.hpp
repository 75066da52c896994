#pragma once
// The histogram view's two clipping markers: the verdicts, each marker's symbol, colour,
// help and accessibility texts, and the overlay toggle.
//
// Every field is optional. `histogram` is absent while it is being computed. The owner's
// verdicts (`isShadowClipped`, `isHighlightClipped`) win over the view's own judgement from
// the bins. `clipping` is bound the way the slider binds its value: the owner keeps it current
// and handles `write(clipping)` synchronously; while it is absent the markers are plain
// symbols and take no action. In QML an absent field is `undefined`. Main thread only.
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "render/Histogram.hpp"

namespace quorvel {

class HistogramMarkers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant histogram READ histogramVariant WRITE setHistogramVariant NOTIFY changed)
    Q_PROPERTY(QVariant clipping READ clippingVariant WRITE setClippingVariant NOTIFY changed)
    Q_PROPERTY(QVariant isShadowClipped READ shadowVerdictVariant WRITE setShadowVerdictVariant NOTIFY changed)
    Q_PROPERTY(QVariant isHighlightClipped READ highlightVerdictVariant WRITE setHighlightVerdictVariant
                   NOTIFY changed)
    Q_PROPERTY(bool hasHistogram READ hasHistogram NOTIFY changed)
    Q_PROPERTY(bool hasClipping READ hasClipping NOTIFY changed)
    Q_PROPERTY(bool showsShadowClipping READ showsShadowClipping NOTIFY changed)
    Q_PROPERTY(bool showsHighlightClipping READ showsHighlightClipping NOTIFY changed)
    // Counts changes, so QML bindings over the invokables below re-read on each.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit HistogramMarkers(QObject* parent = nullptr);

    // A bin this large at either end counts as clipping when the owner gives no verdict.
    static constexpr double kClippedBin = 0.005;

    const std::optional<Histogram>& histogram() const { return histogram_; }
    void setHistogram(std::optional<Histogram> histogram);
    const std::optional<Histogram::Clipping>& clipping() const { return clipping_; }
    void setClipping(std::optional<Histogram::Clipping> clipping);
    void setShadowVerdict(std::optional<bool> verdict);
    void setHighlightVerdict(std::optional<bool> verdict);

    // QML's side: a Histogram or an optional one; a Clipping value; a bool. Anything else,
    // `undefined` included, is absent.
    QVariant histogramVariant() const;
    void setHistogramVariant(const QVariant& value);
    QVariant clippingVariant() const;
    void setClippingVariant(const QVariant& value);
    QVariant shadowVerdictVariant() const;
    void setShadowVerdictVariant(const QVariant& value);
    QVariant highlightVerdictVariant() const;
    void setHighlightVerdictVariant(const QVariant& value);

    int revision() const { return revision_; }
    bool hasHistogram() const { return histogram_.has_value(); }
    bool hasClipping() const { return clipping_.has_value(); }
    bool showsShadowClipping() const { return clipped(true); }
    bool showsHighlightClipping() const { return clipped(false); }

    // Per side (`shadows` true for the left marker).
    Q_INVOKABLE bool clipped(bool shadows) const;
    Q_INVOKABLE bool overlayOn(bool shadows) const;
    // "triangle.fill" when on or clipped, else "triangle".
    Q_INVOKABLE QString symbol(bool shadows) const;
    // The symbol's colour with its opacity.
    Q_INVOKABLE QColor symbolColor(bool shadows) const;
    // The side's own colour: blue for shadows, red for highlights.
    Q_INVOKABLE QColor sideColor(bool shadows) const;
    Q_INVOKABLE QString help(bool shadows) const;
    Q_INVOKABLE QString accessibilityLabel(bool shadows) const;
    Q_INVOKABLE QString accessibilityValue(bool shadows) const;
    // Writes `clipping` back with the side's switch inverted. Nothing while it is absent.
    Q_INVOKABLE void toggleOverlay(bool shadows);

    QString clippingHelp(bool shadows, bool isClipped, bool isOverlayOn) const;

signals:
    // The owner stores the switches and updates `clipping` before returning.
    void write(const QVariant& clipping);
    void changed();

private:
    void notify();

    std::optional<Histogram> histogram_;
    std::optional<Histogram::Clipping> clipping_;
    std::optional<bool> shadowVerdict_;
    std::optional<bool> highlightVerdict_;
    int revision_ = 0;
};

}  // namespace quorvel
