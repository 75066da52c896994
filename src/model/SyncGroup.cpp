/*
 * Copies chosen groups of settings between recipes and tells which groups hold an edit. Two field
 * tables drive this: kRecipeFields for values kept in the recipe itself, and the adjustments' own
 * table for the rest; both name a group per field. applyingGroups copies through both tables, and
 * holdsEdit compares one group with its unedited state. settingsSummary builds a line of text and
 * asks holdsEdit about groups other than film and format.
 */
#include "model/SyncGroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "model/LookAdjustmentsFields.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/RawValueTable.hpp"
#include "platform/text/NumberText.hpp"

namespace quorvel {
namespace {

struct GroupRow {
    SyncGroup group;
    std::string_view raw;
    std::string_view title;
    std::string_view icon;
};

// Rows must stay in enum order, because row() uses the enum's number as the index:
// SyncGroup::curve is 4 and finds the fifth row. A new group needs its row at the matching
// position.
constexpr GroupRow kGroups[] = {
    {SyncGroup::film, "film", "Film", "film"},
    {SyncGroup::light, "light", "Light", "sun.max"},
    {SyncGroup::color, "color", "Color", "thermometer.medium"},
    {SyncGroup::hsl, "hsl", "HSL", "paintpalette"},
    {SyncGroup::curve, "curve", "Curve", "point.topleft.down.to.point.bottomright.curvepath"},
    {SyncGroup::grade, "grade", "Grade", "circle.lefthalf.filled"},
    {SyncGroup::effects, "effects", "Effects", "sparkles"},
    {SyncGroup::detail, "detail", "Detail", "triangle"},
    {SyncGroup::format, "format", "Format", "crop"},
    {SyncGroup::depth, "depth", "Depth", "camera.aperture"},
    {SyncGroup::masks, "masks", "Masks", "circle.dashed"},
};

constexpr auto kGroupRaw = RawValueTable<SyncGroup, std::size(kGroups)>::fromRows(
    kGroups, &GroupRow::group, &GroupRow::raw);

const GroupRow& row(SyncGroup g) { return kGroups[static_cast<std::size_t>(g)]; }

// The recipe's own fields that groups carry; flash, gel, version and heal spots are never
// copied between recipes. The adjustments' fields name their groups in their own table.
template <class T>
struct RecipeField {
    T LookRecipe::*member;
    SyncGroup group;
};

constexpr std::tuple kRecipeFields{
    RecipeField<PhotoLook>{&LookRecipe::look, SyncGroup::film},
    RecipeField<double>{&LookRecipe::strength, SyncGroup::film},
    RecipeField<double>{&LookRecipe::exposure, SyncGroup::light},
    RecipeField<FrameAspect>{&LookRecipe::aspect, SyncGroup::format},
    RecipeField<OutOfLine<CropBox>>{&LookRecipe::crop, SyncGroup::format},
    RecipeField<PackedOptional<double>>{&LookRecipe::aperture, SyncGroup::depth},
};

// The entries have different member types, so the visitor must be generic. The comma fold calls it
// once per entry, in table order.
template <class Visit>
void forEachRecipeField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, kRecipeFields);
}

// Plain copy for ordinary adjustment fields. For the mask list the overload below wins, since a
// non-template is preferred to an equally good template.
template <class T>
T copied(const T& value) {
    return value;
}

// An empty list never reaches a recipe: no masks means absent.
std::optional<std::vector<UserMask>> copied(const std::optional<std::vector<UserMask>>& masks) {
    if (masks && !masks->empty()) return masks;
    return std::nullopt;
}

// Whether a field of group `g`, in the recipe or its adjustments `a`, changes the photo.
// Asked only for the groups whose item is their title; the recipe's enumerations have no
// neutral value and are passed over.
bool holdsSettings(const LookRecipe& recipe, const LookAdjustments& a, SyncGroup g) {
    bool set = false;
    // Both tables are walked because a group can span them: light has its exposure in the recipe
    // itself, outside the adjustments.
    forEachRecipeField([&](const auto& f) {
        if constexpr (requires { changesNothing(recipe.*f.member); })
            if (f.group == g && !changesNothing(recipe.*f.member)) set = true;
    });
    forEachLookAdjustmentsField([&](const auto& f) {
        if (f.group == g && !changesNothing(a.*f.member)) set = true;
    });
    return set;
}

std::string_view shortAspectTitle(FrameAspect a) {
    switch (a) {
        case FrameAspect::square: return "Square";
        case FrameAspect::native: return "Mini";
        case FrameAspect::wide: return "Wide";
        case FrameAspect::r16x9: return "16:9";
        case FrameAspect::r185: return "1.85";
        case FrameAspect::r239: return "2.39";
    }
    return {};
}

}  // namespace

std::string_view rawValue(SyncGroup group) { return row(group).raw; }

std::optional<SyncGroup> syncGroupFromRaw(std::string_view raw) { return kGroupRaw.fromRaw(raw); }

std::string_view title(SyncGroup group) { return row(group).title; }

std::string_view icon(SyncGroup group) { return row(group).icon; }

const SyncGroupSet& defaultSyncGroups() {
    static const SyncGroupSet groups = [] {
        // Starts from the full list and removes three, so a group added to kAllSyncGroups is
        // selected by default unless it is erased here too.
        SyncGroupSet all(kAllSyncGroups.begin(), kAllSyncGroups.end());
        all.erase(SyncGroup::format);
        all.erase(SyncGroup::depth);
        all.erase(SyncGroup::masks);
        return all;
    }();
    return groups;
}

LookRecipe applyingGroups(const LookRecipe& target, const SyncGroupSet& groups, const LookRecipe& source) {
    LookRecipe r = target;
    // `a` starts as the target's adjustments, so fields of groups that were not chosen keep the
    // target's values when `a` is stored back at the end.
    LookAdjustments a = target.resolvedAdjustments();
    const LookAdjustments& b = source.resolvedAdjustments();
    forEachRecipeField([&](const auto& f) {
        if (groups.contains(f.group)) r.*f.member = source.*f.member;
    });
    forEachLookAdjustmentsField([&](const auto& f) {
        // An empty mask list in the source thus clears the target's masks when the masks group is
        // chosen.
        if (groups.contains(f.group)) a.*f.member = copied(b.*f.member);
    });
    setResolvedAdjustments(r, std::move(a));
    return r;
}

bool holdsEdit(SyncGroup group, const LookRecipe& recipe) {
    switch (group) {
        case SyncGroup::film:
            // The unedited look and strength; a strength that is not a number differs.
            return recipe.look != PhotoLook::natural || recipe.strength != 0;
        case SyncGroup::format:
            // The crop is clamped before the comparison, so one that reaches past the photo but
            // clamps to the full frame is no edit.
            return recipe.aspect != FrameAspect::native ||
                   (recipe.crop && !(recipe.crop->clamped() == CropBox::identity()));
        case SyncGroup::depth:
            return recipe.aperture.has_value();
        case SyncGroup::masks: {
            const auto& masks = recipe.resolvedAdjustments().masks;
            return masks && !masks->empty();
        }
        case SyncGroup::light:
        case SyncGroup::color:
        case SyncGroup::hsl:
        case SyncGroup::curve:
        case SyncGroup::grade:
        case SyncGroup::effects:
        case SyncGroup::detail:
            return holdsSettings(recipe, recipe.resolvedAdjustments(), group);
    }
    // Reached only by a value outside the enumeration, as the switch covers all the named groups.
    return false;
}

std::string settingsSummary(const LookRecipe& recipe, const SyncGroupSet& groups) {
    const LookAdjustments& a = recipe.resolvedAdjustments();
    std::vector<std::string> items;
    // Walking kAllSyncGroups fixes the order of the items.
    for (SyncGroup g : kAllSyncGroups) {
        if (!groups.contains(g)) continue;
        switch (g) {
            case SyncGroup::film:
                // The natural look is written without its strength, so a natural recipe with
                // strength 0.5 reads "Natural" although holdsEdit reports a film edit.
                if (recipe.look == PhotoLook::natural) {
                    items.emplace_back("Natural");
                } else {
                    // round() takes halves away from zero, so a strength of 0.625 gives 62.5 and
                    // then 63.
                    const double percent = std::round(recipe.strength * 100.0);
                    // The largest double has 309 digits before the point, so 400 characters hold
                    // any finite percentage. A percentage that is not finite leaves the "0" in
                    // place.
                    char amount[400] = "0";
                    // Adding 0.0 turns a negative zero into plain zero: a strength of -0.001
                    // rounds to -0 and would otherwise print as "-0".
                    if (std::isfinite(percent)) std::snprintf(amount, sizeof amount, "%.0f", percent + 0.0);
                    items.push_back(std::string(displayName(recipe.look)) + " " + amount);
                }
                break;
            case SyncGroup::light:
            case SyncGroup::color:
            case SyncGroup::hsl:
            case SyncGroup::curve:
            case SyncGroup::grade:
            case SyncGroup::effects:
            case SyncGroup::detail:
                if (holdsEdit(g, recipe)) items.emplace_back(title(g));
                break;
            case SyncGroup::format:
                // A crop takes precedence over the aspect, whose title appears only when no crop
                // is set.
                if (!recipe.crop)
                    items.emplace_back(shortAspectTitle(recipe.aspect));
                else if (recipe.crop->clamped() == CropBox::identity())
                    items.emplace_back("Full frame");
                else
                    items.emplace_back("Crop");
                break;
            case SyncGroup::depth:
                // holdsEdit is true for depth only when the aperture is set, which makes the
                // dereference valid. The masks case below relies on the same guard for its list.
                if (holdsEdit(g, recipe)) items.push_back("f/" + formatLocalized(*recipe.aperture, 1));
                break;
            case SyncGroup::masks:
                if (holdsEdit(g, recipe)) items.push_back("Masks (" + std::to_string(a.masks->size()) + ")");
                break;
        }
    }
    // Film and format add an item whenever they are chosen, so this text needs a selection without
    // both and no edit in the rest.
    if (items.empty()) return "No edits";
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) text += " \u00B7 " + items[i];
    return text;
}

}  // namespace quorvel
