/*
 * Stores what the histogram view shows and works out both clipping answers from the stored
 * histogram when asked, so neither can go stale after setHistogram.
 */
#include "appmodel/HistogramState.hpp"

#include <algorithm>
#include <vector>

#include "appmodel/StoreIfChanged.hpp"

namespace quorvel {

namespace {

enum class Edge { first, last };

// The share of the channel's counts in its edge bin, all in single precision.
float edgeFraction(const std::vector<float>& bins, Edge edge) {
    if (bins.empty()) return 0.0f;
    float sum = 0.0f;
    for (float bin : bins) sum += bin;
    // The negated test also catches a NaN sum, and an all-zero channel gives 0, so the division
    // has a positive divisor.
    if (!(sum > 0.0f)) return 0.0f;
    return (edge == Edge::first ? bins.front() : bins.back()) / sum;
}

bool clipped(const OptionalHistogram& histogram, Edge edge) {
    if (!histogram) return false;
    float largest = 0.0f;
    // Channels are judged separately and the largest share decides: luma at 0.004 with blue at
    // 0.02 counts as clipped, since 0.02 exceeds 0.015.
    for (const auto* bins : {&histogram->luma, &histogram->red, &histogram->green, &histogram->blue})
        largest = std::max(largest, edgeFraction(*bins, edge));
    return largest > 0.015f;
}

}  // namespace

HistogramState::HistogramState(QObject* parent) : QObject(parent) {}

void HistogramState::setHistogram(OptionalHistogram value) {
    histogram_ = std::move(value);
    emit histogramChanged();
}

void HistogramState::setClipping(HistogramClipping value) {
    detail::storeIfChanged(this, clipping_, value, &HistogramState::clippingChanged);
}

void HistogramState::setClippingOverlay(ImageHandle value) {
    detail::storeIfChanged(this, clippingOverlay_, std::move(value), &HistogramState::clippingOverlayChanged);
}

bool HistogramState::isShadowClipped() const { return clipped(histogram_, Edge::first); }
bool HistogramState::isHighlightClipped() const { return clipped(histogram_, Edge::last); }

}  // namespace quorvel
