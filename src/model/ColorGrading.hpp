#pragma once
// A tint for the shadows and one for the highlights. With both amounts 0 the grading does
// nothing, whatever its hues and balance.
#include <cstddef>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"

namespace quorvel {

struct ColorGrading {
    double shadowHue = 210;     // degrees, 0...360
    double shadowAmount = 0;    // 0...100
    double highlightHue = 40;   // degrees, 0...360
    double highlightAmount = 0; // 0...100
    double balance = 0;         // -100...100

    bool operator==(const ColorGrading&) const = default;

    // All five keys in order. Throws ModelEncodingError for a non-finite value.
    nlohmann::ordered_json toJson() const;
    // Tolerant: a damaged field takes its default, values clamp to their ranges.
    // Throws ModelDecodingError only when the value is not an object.
    static ColorGrading fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::ColorGrading> {
    std::size_t operator()(const quorvel::ColorGrading& g) const noexcept {
        std::size_t h = 0;
        for (double v : {g.shadowHue, g.shadowAmount, g.highlightHue, g.highlightAmount, g.balance})
            quorvel::hashCombineDouble(h, v);
        return h;
    }
};
