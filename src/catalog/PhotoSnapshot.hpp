#pragma once
// A named copy of a photo's recipe, kept inside the photo.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "model/LookRecipe.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct PhotoSnapshot {
    Uuid id = Uuid::random();
    std::string name;
    Date createdAt = Date::now();
    LookRecipe recipe;

    bool operator==(const PhotoSnapshot&) const = default;

    nlohmann::ordered_json toJson() const;
    static PhotoSnapshot fromJson(const nlohmann::json& json);  // every key required
};

}  // namespace quorvel
