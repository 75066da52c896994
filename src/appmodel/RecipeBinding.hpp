#pragma once
// The develop panels' two-way binding of the active photo's recipe (AppModel::recipeBinding).
#include <memory>
#include <utility>

#include "model/LookRecipe.hpp"

namespace quorvel {

class AppModel;

// Holds the model weakly: after the model is gone it reads the unedited recipe and writes
// nothing.
class RecipeBinding {
public:
    RecipeBinding() = default;
    explicit RecipeBinding(std::weak_ptr<AppModel* const> model) : model_(std::move(model)) {}
    LookRecipe get() const;
    void set(const LookRecipe& recipe) const;

private:
    std::weak_ptr<AppModel* const> model_;
};

}  // namespace quorvel
