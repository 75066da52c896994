#pragma once
// One valid item of the handoff folder, as the store lists it.
#include "link/RAWHandoffInfo.hpp"
#include "model/RAWHandoffRecipe.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct RAWHandoffItem {
    // The item folder's name and the photo's identity once imported.
    Uuid id;
    RAWHandoffInfo info;
    // The newest of "recipe.json" and its unresolved conflict versions.
    RAWHandoffRecipe edit;

    bool operator==(const RAWHandoffItem&) const = default;
};

}  // namespace quorvel
