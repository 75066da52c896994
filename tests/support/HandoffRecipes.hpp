#pragma once
// Ids and phone recipes for the handoff tests of the link and the application model.
#include <cstdio>
#include <string>

#include "link/RAWHandoffStore.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel::testing {

// Distinct ids in name order of n; their text holds letters, so case matters.
inline Uuid handoffID(unsigned n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", 0xabc00000u + n, n);
    return *Uuid::parse(text);
}

// A phone recipe told apart by its exposure.
inline RAWHandoffRecipe handoffRecipeAt(double modifiedAt, double exposure, std::string device = "iPhone") {
    RAWHandoffRecipe r;
    r.recipe.look = PhotoLook::honey;
    r.recipe.exposure = exposure;
    r.modifiedAt = modifiedAt;
    r.sourceDeviceName = std::move(device);
    return r;
}

}  // namespace quorvel::testing
