#pragma once
// Hue, saturation and luminance shifts for the eight colour bands, each list indexed by
// the band's raw value.
#include <cstddef>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/ColorBand.hpp"
#include "model/HashCombine.hpp"

namespace quorvel {

struct HSLAdjustments {
    // Eight zeros.
    static const std::vector<double>& zeroBands();

    std::vector<double> hue = zeroBands();
    std::vector<double> saturation = zeroBands();
    std::vector<double> luminance = zeroBands();

    bool operator==(const HSLAdjustments&) const = default;

    // All three keys in order. Throws ModelEncodingError for a non-finite value.
    nlohmann::ordered_json toJson() const;
    // Tolerant: a damaged list becomes eight zeros, values clamp to -100...100.
    // Throws ModelDecodingError only when the value is not an object.
    static HSLAdjustments fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::HSLAdjustments> {
    std::size_t operator()(const quorvel::HSLAdjustments& a) const noexcept {
        std::size_t h = 0;
        quorvel::hashCombineDoubles(h, a.hue);
        quorvel::hashCombineDoubles(h, a.saturation);
        quorvel::hashCombineDoubles(h, a.luminance);
        return h;
    }
};
