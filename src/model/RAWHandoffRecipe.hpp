#pragma once
// The edit a phone link message carries and a handoff item's "recipe.json" holds.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/LookRecipe.hpp"
#include "platform/base/Date.hpp"

namespace quorvel {

struct RAWHandoffRecipe {
    // What this program writes as the source device; the phone app expects exactly this.
    static constexpr std::string_view macDeviceName = "Mac";

    LookRecipe recipe;
    // When the recipe was last changed on the device that wrote it, in milliseconds since
    // 1970-01-01 UTC: kept in the wire form so a value read and compared stays exact.
    double modifiedAt = 0;
    std::string sourceDeviceName;

    Date modifiedDate() const { return Date::fromMillisecondsSince1970(modifiedAt); }
    void setModifiedDate(Date d) { modifiedAt = d.millisecondsSince1970(); }

    bool operator==(const RAWHandoffRecipe&) const = default;

    // Keys recipe, modifiedAt, sourceDeviceName. Throws JsonEncodingError for a non-finite
    // number.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // All three keys are required. Throws JsonDecodingError.
    static RAWHandoffRecipe fromJson(const nlohmann::json& j);

    std::string encoded() const;
    static RAWHandoffRecipe decode(std::string_view text);
};

}  // namespace quorvel
