/*
 * Reads, writes and tests the band lists by walking the shared field table, with one list of eight
 * zeros serving as default, neutral value and fallback for damaged input.
 */
#include "model/HSLAdjustments.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

const std::vector<double>& HSLAdjustments::zeroBands() {
    static const std::vector<double> zeros(8, 0.0);
    return zeros;
}

bool changesNothing(const HSLAdjustments& a) {
    // The comparison is exact: a single 0.001, or a list of another length, counts as a change,
    // while -0 equals 0.
    for (const auto& f : kHSLAdjustmentsFields)
        if (a.*f.member != HSLAdjustments::zeroBands()) return false;
    return true;
}

void HSLAdjustments::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    for (const auto& f : kHSLAdjustmentsFields)
        model::detail::setEncodableList(j, f.key, this->*f.member, "HSLAdjustments");
}

namespace {

std::vector<double> decodeBands(const json& obj, std::string_view key) {
    const json* v = model::detail::member(obj, key);
    // Position decides the band, so a list of seven numbers is replaced whole rather than padded.
    if (!v || !isJsonArray(*v) || jsonArraySize(*v) != 8) return HSLAdjustments::zeroBands();
    std::vector<double> out;
    out.reserve(8);
    for (std::size_t i = 0; i < 8; ++i) {
        auto d = model::detail::numberValue(jsonElement(*v, i));
        // One bad element discards the values already read too, so no list is half decoded.
        if (!d || !std::isfinite(*d)) return HSLAdjustments::zeroBands();
        out.push_back(kHSLBandRange.clamp(*d));
    }
    return out;
}

}  // namespace

HSLAdjustments HSLAdjustments::fromJson(const json& j) {
    model::detail::requireObject(j, "HSLAdjustments");
    HSLAdjustments a;
    for (const auto& f : kHSLAdjustmentsFields) a.*f.member = decodeBands(j, f.key);
    return a;
}

}  // namespace quorvel
