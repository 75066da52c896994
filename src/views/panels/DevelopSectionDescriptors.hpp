#pragma once
// The Curve, Grade, Effects and Detail sections as descriptors of the adjustment section
// pattern (AdjustmentSection.hpp): their sliders, modified tests and resets.
//
// Effects' Halation and Bloom are film-relative: a slider reads the override when present,
// else the amount the recipe's film look brings at its strength (filmTexture); a written value
// within 0.0001 of that amount removes the override, any other is stored. The reset value is
// the film's amount. Detail's Noise slider takes no input while denoise settings are present.
#include <QColor>

#include <vector>

#include "views/panels/AdjustmentSection.hpp"

namespace quorvel {

const AdjustmentDescriptor& curveDescriptor();
const AdjustmentDescriptor& gradeDescriptor();
const AdjustmentDescriptor& effectsDescriptor();
const AdjustmentDescriptor& detailDescriptor();

// The hue sliders' track: seven colours at hue 0, 1/6 ... 1 of the circle, saturation 0.75,
// brightness 0.95; built once.
const std::vector<QColor>& hueSpectrum();

// The film's own halation and bloom amounts for the recipe's look and strength.
double filmHalation(const LookRecipe& recipe);
double filmBloom(const LookRecipe& recipe);

}  // namespace quorvel
