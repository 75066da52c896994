#pragma once
// The recipe of a photo that nobody has edited. A photo counts as edited exactly when its
// recipe is not equal to this one.
#include "model/LookRecipe.hpp"

namespace quorvel {

// Look natural, strength 0, exposure 0, aspect native, flash off, gel cto, nothing else,
// current version. Built once, on first use, safely from any thread.
const LookRecipe& uneditedLookRecipe();

inline bool isEditedRecipe(const LookRecipe& recipe) { return !(recipe == uneditedLookRecipe()); }

}  // namespace quorvel
