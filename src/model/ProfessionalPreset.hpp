#pragma once
// The eighteen built-in looks. Constants of the program: never stored, never edited,
// never written to preset files; other parts refer to them by id.
#include <span>
#include <string>
#include <string_view>

#include "model/LookRecipe.hpp"

namespace quorvel {

struct ProfessionalPreset {
    std::string id;
    std::string name;
    std::string subtitle;
    LookRecipe recipe;

    // All eighteen in menu order, built once.
    static std::span<const ProfessionalPreset> all();
    // The preset whose id equals `id` exactly (case-sensitive); nullptr for none.
    static const ProfessionalPreset* preset(std::string_view id);

    // `target` with this preset's look, strength, exposure and adjustments; its geometry,
    // flash, aperture, version, heal spots and local masks stay.
    LookRecipe apply(const LookRecipe& target) const;
};

}  // namespace quorvel
