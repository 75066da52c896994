#include "model/HSLAdjustments.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using detail::json;
using detail::ordered_json;

const std::vector<double>& HSLAdjustments::zeroBands() {
    static const std::vector<double> zeros(8, 0.0);
    return zeros;
}

ordered_json HSLAdjustments::toJson() const {
    ordered_json j = ordered_json::object();
    j["hue"] = detail::encodableList(hue, "HSLAdjustments", "hue");
    j["saturation"] = detail::encodableList(saturation, "HSLAdjustments", "saturation");
    j["luminance"] = detail::encodableList(luminance, "HSLAdjustments", "luminance");
    return j;
}

namespace {

std::vector<double> decodeBands(const json& obj, const char* key) {
    const json* v = detail::member(obj, key);
    if (!v || !v->is_array() || v->size() != 8) return HSLAdjustments::zeroBands();
    std::vector<double> out;
    out.reserve(8);
    for (const auto& e : *v) {
        auto d = detail::numberValue(e);
        if (!d || !std::isfinite(*d)) return HSLAdjustments::zeroBands();
        out.push_back(detail::clampTo(*d, -100, 100));
    }
    return out;
}

}  // namespace

HSLAdjustments HSLAdjustments::fromJson(const json& j) {
    detail::requireObject(j, "HSLAdjustments");
    HSLAdjustments a;
    a.hue = decodeBands(j, "hue");
    a.saturation = decodeBands(j, "saturation");
    a.luminance = decodeBands(j, "luminance");
    return a;
}

}  // namespace quorvel
