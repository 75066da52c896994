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
    for (const auto& f : kHSLAdjustmentsFields)
        if (a.*f.member != HSLAdjustments::zeroBands()) return false;
    return true;
}

ordered_json HSLAdjustments::toJson() const {
    ordered_json j = ordered_json::object();
    for (const auto& f : kHSLAdjustmentsFields)
        j[std::string(f.key)] = model::detail::encodableList(this->*f.member, "HSLAdjustments", f.key);
    return j;
}

namespace {

std::vector<double> decodeBands(const json& obj, std::string_view key) {
    const json* v = model::detail::member(obj, key);
    if (!v || !v->is_array() || v->size() != 8) return HSLAdjustments::zeroBands();
    std::vector<double> out;
    out.reserve(8);
    for (const auto& e : *v) {
        auto d = model::detail::numberValue(e);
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
