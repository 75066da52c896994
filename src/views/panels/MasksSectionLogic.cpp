/*
 * Reads the mask list of the shown recipe for the section's header and empties it on reset.
 */
#include "views/panels/MasksSectionLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "model/SyncGroup.hpp"
#include "views/panels/AdjustmentSection.hpp"

namespace quorvel {

bool MasksSectionLogic::modified() const { return holdsEdit(SyncGroup::masks, recipe()); }

QString MasksSectionLogic::badge() const {
    const LookRecipe shown = recipe();
    const auto& masks = shown.resolvedAdjustments().masks;
    // A missing list and an empty one both count as 0, which gives no badge text.
    return countBadge(masks ? masks->size() : 0);
}

void MasksSectionLogic::reset() {
    if (!model()) return;
    resetSection(*model(), [](LookRecipe&, LookAdjustments& adjustments) { adjustments.masks.reset(); });
    model()->editState()->setSelectedMaskID(std::nullopt);
}

}  // namespace quorvel
