/*
 * Maps between a segment index and the optional aperture in a recipe. The tags list is the single
 * source: titles, the selected segment and the value a pick writes all come from it by position,
 * so a new entry needs no other change here. Picks and resets both end in a recipe written to the
 * model.
 */
#include "views/panels/DepthSectionLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/SyncGroup.hpp"
#include "platform/text/NumberText.hpp"
#include "views/panels/AdjustmentSection.hpp"

namespace quorvel {

const std::vector<std::optional<double>>& DepthSectionLogic::tags() {
    static const std::vector<std::optional<double>> all{std::nullopt, 2.8, 2.0, 1.4};
    return all;
}

QStringList DepthSectionLogic::segments() {
    QStringList titles;
    for (const auto& tag : tags()) {
        titles.push_back(tag ? QStringLiteral("f/") + QString::fromStdString(formatLocalized(*tag, 1))
                             : QStringLiteral("Off"));
    }
    return titles;
}

int DepthSectionLogic::segmentOf(const std::optional<double>& aperture) {
    const auto& all = tags();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Optionals compare equal when both are empty, so no aperture gives 0 (Off). 2.8 gives 1,
        // while 2.2 matches nothing and gives -1.
        if (all[i] == aperture) return static_cast<int>(i);
    }
    return -1;
}

bool DepthSectionLogic::modified() const { return holdsEdit(SyncGroup::depth, recipe()); }

void DepthSectionLogic::pick(int index) {
    if (!model() || index < 0 || index >= static_cast<int>(tags().size())) return;
    const auto photo = model()->catalog().photo(model()->activeID());
    if (!photo) return;
    LookRecipe recipe = photo->recipe;
    // Index 0 writes an empty optional, which removes the aperture just as reset() does.
    recipe.aperture = tags()[static_cast<std::size_t>(index)];
    model()->setRecipe(recipe);
}

void DepthSectionLogic::reset() {
    if (model()) resetSection(*model(), [](LookRecipe& recipe, LookAdjustments&) { recipe.aperture.reset(); });
}

}  // namespace quorvel
