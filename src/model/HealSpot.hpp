#pragma once
// One spot of the heal tool. Coordinates are fractions of the photo; a spot has no identity
// of its own and is told apart by its position in the recipe's list.
#include <cstddef>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"

namespace quorvel {

struct HealSpot {
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
    double sourceOffsetX = 0;  // from the spot's centre to the centre of the area it copies
    double sourceOffsetY = 0;

    // Finite, centre and source centre inside the photo, radius in (0, 0.25], and a source
    // that is not the spot itself.
    bool isValid() const;

    bool operator==(const HealSpot&) const = default;

    // All five keys in order. Throws JsonEncodingError for a non-finite value.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // All five keys are required numbers, taken as they are (validity is the users' test).
    // Throws JsonDecodingError for a missing, non-numeric or non-finite value.
    static HealSpot fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::HealSpot> {
    std::size_t operator()(const quorvel::HealSpot& s) const noexcept {
        std::size_t h = 0;
        for (double v : {s.centerX, s.centerY, s.radius, s.sourceOffsetX, s.sourceOffsetY})
            quorvel::hashCombineDouble(h, v);
        return h;
    }
};
