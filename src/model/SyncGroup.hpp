#pragma once
// Groups of develop settings that copy, paste and sync move between recipes. Only the
// fields of the chosen groups travel; everything else of the target stays.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvel {

struct LookRecipe;

enum class SyncGroup : std::uint8_t {
    film,
    light,
    color,
    hsl,
    curve,
    grade,
    effects,
    detail,
    format,
    depth,
    masks,
};

using SyncGroupSet = std::set<SyncGroup>;

// Declaration order: the order of the summary's items and of the sync sheet's rows.
inline constexpr std::array<SyncGroup, 11> kAllSyncGroups = {
    SyncGroup::film,  SyncGroup::light,   SyncGroup::color,  SyncGroup::hsl,
    SyncGroup::curve, SyncGroup::grade,   SyncGroup::effects, SyncGroup::detail,
    SyncGroup::format, SyncGroup::depth,  SyncGroup::masks,
};

std::string_view rawValue(SyncGroup group);
// Exactly the eleven raw values, case-sensitive; anything else gives nothing.
std::optional<SyncGroup> syncGroupFromRaw(std::string_view raw);
std::string_view title(SyncGroup group);
// Symbol name of the group's icon.
std::string_view icon(SyncGroup group);

// Every group except format, depth and masks; the sync sheet's starting selection.
const SyncGroupSet& defaultSyncGroups();

// A copy of `target` with the fields of `groups` taken from `source`. Adjustments equal to
// the neutral value come back absent, also for an empty set of groups.
LookRecipe applyingGroups(const LookRecipe& target, const SyncGroupSet& groups, const LookRecipe& source);

// Whether `recipe` holds an edit in the group (modified on source): film, a look or strength
// other than the unedited natural at 0; format, a frame other than native or a crop that is
// not the full frame once clamped; depth, an aperture; masks, at least one mask; the other
// groups, any of their fields away from neutral (a value that is not a number counts as an
// edit; the grade looks at its two amounts only; halation, bloom and denoise count when set).
bool holdsEdit(SyncGroup group, const LookRecipe& recipe);

// One line telling what `recipe` holds in `groups`, e.g. "HDR 60 · Light · Crop · f/2.8".
// The aperture is written in the current locale.
std::string settingsSummary(const LookRecipe& recipe, const SyncGroupSet& groups);

}  // namespace quorvel
