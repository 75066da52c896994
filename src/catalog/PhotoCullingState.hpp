#pragma once
// The culling state of one photo as an undo step keeps it.
#include <nlohmann/json_fwd.hpp>

#include <optional>

#include "catalog/PhotoCullingScore.hpp"
#include "catalog/PhotoFlag.hpp"

namespace quorvel {

struct PhotoCullingState {
    PhotoFlag flag = PhotoFlag::none;
    std::optional<PhotoCullingScore> score;
    int rating = 0;  // 0 ... 5

    bool operator==(const PhotoCullingState&) const = default;

    nlohmann::ordered_json toJson() const;
    // Missing keys take their defaults; the rating is clamped to 0 ... 5.
    static PhotoCullingState fromJson(const nlohmann::json& json);
};

}  // namespace quorvel
