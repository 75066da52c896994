/*
 * Reads the state from the recipe's heal spots on each call and keeps no copy; the reset clears
 * that list through the shared section helper.
 */
#include "views/panels/HealSectionLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "views/panels/AdjustmentSection.hpp"

namespace quorvel {

bool HealSectionLogic::modified() const { return !recipe().healSpots.empty(); }

QString HealSectionLogic::badge() const { return countBadge(recipe().healSpots.size()); }

void HealSectionLogic::reset() {
    if (model()) resetSection(*model(), [](LookRecipe& recipe, LookAdjustments&) { recipe.healSpots.clear(); });
}

}  // namespace quorvel
