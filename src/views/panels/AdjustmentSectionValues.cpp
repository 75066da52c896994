// AdjustmentSection: the whole values bound by value and write (the tone curves, the denoise
// settings).
#include "views/panels/AdjustmentSection.hpp"

#include "appmodel/AppModel.hpp"
#include "model/LookAdjustments.hpp"
#include "views/editor/DenoiseControlLogic.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

QVariant AdjustmentSection::curves() const { return QVariant::fromValue(recipe().resolvedAdjustments().curves); }

// Denoise passes through DenoiseControlLogic in both directions, whereas the curves travel as the
// ToneCurves type itself.
QVariant AdjustmentSection::denoise() const {
    return DenoiseControlLogic::toVariant(recipe().resolvedAdjustments().denoise);
}

// Starts from the recipe the shown photo holds. The change edits a resolved copy, which reaches
// the recipe only through setResolvedAdjustments, so leaving that step out would lose the edit.
void AdjustmentSection::writeAdjustments(const std::function<void(LookAdjustments&)>& change) {
    if (!model() || !activePhoto() || !activePhoto()->present()) return;
    LookRecipe recipe = activePhoto()->recipe();
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    change(adjustments);
    setResolvedAdjustments(recipe, std::move(adjustments));
    model()->setRecipe(recipe);
}

void AdjustmentSection::writeCurves(const QVariant& curves) {
    // Checked before value(), which returns a default ToneCurves for a type it cannot convert and
    // would then overwrite the photo's curves.
    if (curves.metaType() != QMetaType::fromType<ToneCurves>()) return;
    const ToneCurves value = curves.value<ToneCurves>();
    writeAdjustments([&](LookAdjustments& a) { a.curves = value; });
}

void AdjustmentSection::writeDenoise(const QVariant& denoise) {
    const std::optional<DenoiseSettings> value = DenoiseControlLogic::fromVariant(denoise);
    // An empty value switches denoise off and leaves the manual noiseReduction amount untouched.
    writeAdjustments([&](LookAdjustments& a) { a.denoise = value; });
}

}  // namespace quorvel
