#pragma once
// A look the user saved under a name: film look, strength, exposure and adjustments.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "model/LookAdjustments.hpp"
#include "model/PhotoLook.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/json/JsonDate.hpp"

namespace quorvel {

struct LookRecipe;

struct UserPreset {
    Uuid id;
    std::string name;
    PhotoLook look = PhotoLook::natural;
    double strength = 0.6;
    double exposure = 0;
    std::optional<LookAdjustments> adjustments;  // absent means neutral
    Date createdAt;

    // A new preset (fresh id, created now) from a recipe's look, strength, exposure and
    // adjustments; the name is kept as given and `auto` is stored as `natural`.
    static UserPreset make(std::string name, const LookRecipe& recipe);

    bool operator==(const UserPreset&) const = default;

    // Keys in declaration order; "adjustments" left out when absent; the date in `dates`
    // (seconds since 2001 in the user default, ISO-8601 in the preset file).
    // Throws JsonEncodingError for a non-finite number.
    void writeJson(nlohmann::ordered_json& out, JsonDateForm dates) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson(JsonDateForm dates) const {
        J j;
        writeJson(j, dates);
        return j;
    }
    // Strict: a missing or mistyped required member, an unknown look, or "adjustments" of
    // the wrong JSON type throws JsonDecodingError. Adjustments themselves read tolerantly.
    static UserPreset fromJson(const nlohmann::json& j, JsonDateForm dates);
};

}  // namespace quorvel
