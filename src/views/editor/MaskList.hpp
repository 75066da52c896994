#pragma once
// A recipe's local mask list as the mask panel and the mask overlay read and store it. The
// list lives in the adjustments (the neutral adjustments when the recipe has none); absent
// `masks` reads as an empty list. Storing puts the list back and keeps the recipe's rule that
// neutral adjustments are stored as absent; a deletion that empties the list stores it as
// absent. Pure functions of values.
#include <optional>
#include <vector>

#include "model/LookRecipe.hpp"
#include "model/UserMask.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

namespace MaskList {

// The masks in stored order; empty when the recipe has no adjustments or no list.
std::vector<UserMask> masks(const LookRecipe& recipe);

// How a changed list is stored: a deletion stores an empty list as absent; every other
// operation stores the list as it is.
enum class Store { edit, deletion };

// The recipe with `masks` stored in its adjustments (absent adjustments when they end neutral).
LookRecipe storing(LookRecipe recipe, std::vector<UserMask> masks, Store how = Store::edit);

// The first mask with that id, or none.
const UserMask* find(const std::vector<UserMask>& masks, const std::optional<Uuid>& id);
UserMask* find(std::vector<UserMask>& masks, const std::optional<Uuid>& id);

// The active photo's current recipe in the catalog (read now); none without an active photo
// the catalog holds. Every write of the mask tools starts from it.
std::optional<LookRecipe> activeRecipe(const AppModel& model);

}  // namespace MaskList
}  // namespace quorvel
