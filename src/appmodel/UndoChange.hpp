#pragma once
// One step of the window's undo history (AppModel's undo and redo stacks).
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <variant>

#include "catalog/ColorLabel.hpp"
#include "catalog/PhotoCullingState.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

// Identity of a recorded undo step; its inverse on the other stack keeps it.
using UndoStepID = std::uint64_t;

// One undo step: for one kind of photo property, the values some photos had before one
// action. Applying it writes them back and gives the values it overwrote, as the same kind.
struct UndoChange {
    using Recipes = std::unordered_map<Uuid, LookRecipe>;
    // Only flag and score count; rating is always 0 and never restored.
    using Culling = std::unordered_map<Uuid, PhotoCullingState>;
    using Ratings = std::unordered_map<Uuid, int>;
    using ColorLabels = std::unordered_map<Uuid, ColorLabel>;

    std::variant<Recipes, Culling, Ratings, ColorLabels> values;
    UndoStepID id = 0;  // given by AppModel::pushUndo

    std::size_t size() const {
        return std::visit([](const auto& map) { return map.size(); }, values);
    }
};

}  // namespace quorvel
