#pragma once
// The culling scorer's measurements of one photo; each is absent when it was not measured.
#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

struct PhotoCullingScore {
    std::optional<double> eyesOpen;    // 0 closed ... 1 open, of the largest face
    std::optional<double> sharpness;   // variance of the Laplacian; larger is sharper
    std::optional<double> aesthetics;  // overall aesthetics score

    // NaN equals nothing; -0 equals 0.
    bool operator==(const PhotoCullingScore&) const = default;

    nlohmann::ordered_json toJson() const;  // throws JsonEncodingError on a non-finite value
    static PhotoCullingScore fromJson(const nlohmann::json& json);  // throws JsonDecodingError
};

}  // namespace quorvel
