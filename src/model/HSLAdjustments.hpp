#pragma once
// Hue, saturation and luminance shifts for the eight colour bands, each list indexed by
// the band's raw value.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/ColorBand.hpp"
#include "model/HashCombine.hpp"
#include "model/ValueRange.hpp"

namespace quorvel {

struct HSLAdjustments {
    // Eight zeros.
    static const std::vector<double>& zeroBands();

    std::vector<double> hue = zeroBands();
    std::vector<double> saturation = zeroBands();
    std::vector<double> luminance = zeroBands();

    bool operator==(const HSLAdjustments&) const = default;

    // All three keys in order. Throws JsonEncodingError for a non-finite value.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Tolerant: a damaged list becomes eight zeros, values clamp to -100...100.
    // Throws JsonDecodingError only when the value is not an object.
    static HSLAdjustments fromJson(const nlohmann::json& j);
};

// True when all three lists are zero bands.
bool changesNothing(const HSLAdjustments& a);

// The fields of `HSLAdjustments`, listed once in declaration order; JSON, hashing and film
// links walk this table.
struct HSLAdjustmentsField {
    std::string_view key;  // JSON key, the field's name
    std::vector<double> HSLAdjustments::*member;
    std::string_view linkKey;  // key in a film link's "hs" object
};

inline constexpr std::array<HSLAdjustmentsField, 3> kHSLAdjustmentsFields{{
    {"hue", &HSLAdjustments::hue, "h"},
    {"saturation", &HSLAdjustments::saturation, "s"},
    {"luminance", &HSLAdjustments::luminance, "l"},
}};

// Range of every band value, kept by decoding.
inline constexpr ValueRange kHSLBandRange{-100, 100};

}  // namespace quorvel

template <>
struct std::hash<quorvel::HSLAdjustments> {
    std::size_t operator()(const quorvel::HSLAdjustments& a) const noexcept {
        std::size_t h = 0;
        for (const auto& f : quorvel::kHSLAdjustmentsFields) quorvel::hashCombineDoubles(h, a.*f.member);
        return h;
    }
};
