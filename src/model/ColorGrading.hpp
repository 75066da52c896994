#pragma once
// A tint for the shadows and one for the highlights. With both amounts 0 the grading does
// nothing, whatever its hues and balance.
#include <array>
#include <cstddef>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/HashCombine.hpp"
#include "model/ValueRange.hpp"

namespace quorvel {

struct ColorGrading {
    double shadowHue = 210;     // degrees, 0...360
    double shadowAmount = 0;    // 0...100
    double highlightHue = 40;   // degrees, 0...360
    double highlightAmount = 0; // 0...100
    double balance = 0;         // -100...100

    bool operator==(const ColorGrading&) const = default;

    // All five keys in order. Throws JsonEncodingError for a non-finite value.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Tolerant: a damaged field takes its default, values clamp to their ranges.
    // Throws JsonDecodingError only when the value is not an object.
    static ColorGrading fromJson(const nlohmann::json& j);
};

// True when the grading tints nothing: both amounts are 0 (hues and balance alone do nothing).
constexpr bool changesNothing(const ColorGrading& g) { return g.shadowAmount == 0 && g.highlightAmount == 0; }

// The fields of `ColorGrading`, listed once in declaration order; JSON, hashing and film
// links walk this table.
struct ColorGradingField {
    std::string_view key;  // JSON key, the field's name
    double ColorGrading::*member;
    ValueRange range;         // kept by decoding
    std::string_view linkKey; // key in a film link's "gr" object
};

inline constexpr std::array<ColorGradingField, 5> kColorGradingFields{{
    {"shadowHue", &ColorGrading::shadowHue, {0, 360}, "sh"},
    {"shadowAmount", &ColorGrading::shadowAmount, {0, 100}, "sa"},
    {"highlightHue", &ColorGrading::highlightHue, {0, 360}, "hh"},
    {"highlightAmount", &ColorGrading::highlightAmount, {0, 100}, "ha"},
    {"balance", &ColorGrading::balance, {-100, 100}, "b"},
}};

}  // namespace quorvel

template <>
struct std::hash<quorvel::ColorGrading> {
    std::size_t operator()(const quorvel::ColorGrading& g) const noexcept {
        std::size_t h = 0;
        for (const auto& f : quorvel::kColorGradingFields) quorvel::hashCombineDouble(h, g.*f.member);
        return h;
    }
};
