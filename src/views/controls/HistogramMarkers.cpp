/*
 * Decides how two clipping markers look and read from an optional histogram, the owner's verdicts
 * and the overlay switches. clipped and overlayOn reduce those fields to two answers per side, and
 * the symbol, colour and texts are built from them. Setters go through notify, which moves the
 * revision along with the signal. A toggle only emits write, so the marker changes when the owner
 * sets the clipping again.
 */
#include "views/controls/HistogramMarkers.hpp"

#include "appmodel/HistogramState.hpp"
#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

std::optional<bool> boolFrom(const QVariant& value) {
    // Only a real bool counts: a number or string is treated as absent and not converted, leaving
    // the judgement to the bins.
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

QVariant variantFrom(const std::optional<bool>& value) { return value ? QVariant(*value) : QVariant(); }

}  // namespace

HistogramMarkers::HistogramMarkers(QObject* parent) : QObject(parent) {}

void HistogramMarkers::notify() {
    // Raised before the signal, so bindings that re-read in response already see the new count.
    ++revision_;
    emit changed();
}

void HistogramMarkers::setHistogram(std::optional<Histogram> histogram) {
    // Stored without comparing, so setting an equal histogram still notifies, unlike the other
    // setters.
    histogram_ = std::move(histogram);
    notify();
}

void HistogramMarkers::setClipping(std::optional<Histogram::Clipping> clipping) {
    if (clipping == clipping_) return;
    clipping_ = clipping;
    notify();
}

void HistogramMarkers::setShadowVerdict(std::optional<bool> verdict) {
    if (verdict == shadowVerdict_) return;
    shadowVerdict_ = verdict;
    notify();
}

void HistogramMarkers::setHighlightVerdict(std::optional<bool> verdict) {
    if (verdict == highlightVerdict_) return;
    highlightVerdict_ = verdict;
    notify();
}

QVariant HistogramMarkers::histogramVariant() const {
    return histogram_ ? QVariant::fromValue(*histogram_) : QVariant();
}

void HistogramMarkers::setHistogramVariant(const QVariant& value) {
    // Both types are matched exactly; an OptionalHistogram that holds nothing clears the field
    // just as an unknown type does.
    if (value.metaType() == QMetaType::fromType<OptionalHistogram>()) setHistogram(value.value<OptionalHistogram>());
    else if (value.metaType() == QMetaType::fromType<Histogram>()) setHistogram(value.value<Histogram>());
    else setHistogram(std::nullopt);
}

QVariant HistogramMarkers::clippingVariant() const {
    return clipping_ ? QVariant::fromValue(*clipping_) : QVariant();
}

void HistogramMarkers::setClippingVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Histogram::Clipping>()) setClipping(value.value<Histogram::Clipping>());
    else setClipping(std::nullopt);
}

QVariant HistogramMarkers::shadowVerdictVariant() const { return variantFrom(shadowVerdict_); }
void HistogramMarkers::setShadowVerdictVariant(const QVariant& value) { setShadowVerdict(boolFrom(value)); }
QVariant HistogramMarkers::highlightVerdictVariant() const { return variantFrom(highlightVerdict_); }
void HistogramMarkers::setHighlightVerdictVariant(const QVariant& value) { setHighlightVerdict(boolFrom(value)); }

bool HistogramMarkers::clipped(bool shadows) const {
    const std::optional<bool>& verdict = shadows ? shadowVerdict_ : highlightVerdict_;
    // A verdict of false also ends the search, so the owner can declare a side clear whatever the
    // bins say.
    if (verdict) return *verdict;
    if (!histogram_) return false;
    // The first non-empty colour list decides; luma is not consulted.
    for (const std::vector<float>* bins : {&histogram_->red, &histogram_->green, &histogram_->blue}) {
        if (bins->empty()) continue;
        // Returns on the first list that has bins, so a red end bin of 0.001 gives false even if
        // blue has 0.2 at the same end. Shadows look at the first bin, highlights at the last.
        return (shadows ? bins->front() : bins->back()) > kClippedBin;
    }
    return false;
}

bool HistogramMarkers::overlayOn(bool shadows) const {
    if (!clipping_) return false;
    return shadows ? clipping_->shadows : clipping_->highlights;
}

QString HistogramMarkers::symbol(bool shadows) const {
    return overlayOn(shadows) || clipped(shadows) ? QStringLiteral("triangle.fill") : QStringLiteral("triangle");
}

QColor HistogramMarkers::sideColor(bool shadows) const {
    return QuorvelPalette::color(shadows ? "blue" : "red");
}

QColor HistogramMarkers::symbolColor(bool shadows) const {
    // The overlay is tested first: a side that is both on and clipped gets the full colour, a
    // clipped one 0.92 of its opacity, and a quiet one the muted colour.
    if (overlayOn(shadows)) return sideColor(shadows);
    if (clipped(shadows)) return withOpacity(sideColor(shadows), 0.92);
    return withOpacity(QuorvelPalette::color("muted"), 0.45);
}

QString HistogramMarkers::clippingHelp(bool shadows, bool isClipped, bool isOverlayOn) const {
    // The texts that offer a click appear only while clipping is bound, since toggleOverlay does
    // nothing without it.
    if (clipping_) {
        if (!isClipped)
            return shadows ? QStringLiteral("Toggle shadow clipping overlay (J)")
                           : QStringLiteral("Toggle highlight clipping overlay (J)");
        const QString verb = isOverlayOn ? QStringLiteral("hide") : QStringLiteral("show");
        return shadows ? QStringLiteral("Shadow clipping detected — click to %1 blue overlay (J)").arg(verb)
                       : QStringLiteral("Highlight clipping detected — click to %1 red overlay (J)").arg(verb);
    }
    if (shadows)
        return isClipped ? QStringLiteral("Some shadows are clipped to black") : QStringLiteral("No shadow clipping");
    return isClipped ? QStringLiteral("Some highlights are clipped to white") : QStringLiteral("No highlight clipping");
}

QString HistogramMarkers::help(bool shadows) const {
    return clippingHelp(shadows, clipped(shadows), overlayOn(shadows));
}

QString HistogramMarkers::accessibilityLabel(bool shadows) const {
    return shadows ? QStringLiteral("Shadow clipping warning") : QStringLiteral("Highlight clipping warning");
}

QString HistogramMarkers::accessibilityValue(bool shadows) const {
    // An active overlay is reported ahead of clipping, in the same order as symbolColor.
    if (overlayOn(shadows)) return QStringLiteral("Overlay on");
    return clipped(shadows) ? QStringLiteral("Clipped") : QStringLiteral("Clear");
}

void HistogramMarkers::toggleOverlay(bool shadows) {
    if (!clipping_) return;
    // Works on a copy, so the other side's switch is sent back unchanged and clipping_ keeps its
    // value until the owner answers.
    Histogram::Clipping next = *clipping_;
    if (shadows) next.shadows = !next.shadows;
    else next.highlights = !next.highlights;
    emit write(QVariant::fromValue(next));
}

}  // namespace quorvel
