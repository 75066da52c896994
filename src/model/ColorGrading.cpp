/*
 * Writes and reads a grading by walking kColorGradingFields, so a field added to that table needs
 * no change here.
 */
#include "model/ColorGrading.hpp"

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

void ColorGrading::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    for (const auto& f : kColorGradingFields) model::detail::setEncodable(j, f.key, this->*f.member, "ColorGrading");
}

ColorGrading ColorGrading::fromJson(const json& j) {
    model::detail::requireObject(j, "ColorGrading");
    ColorGrading g;
    // A field without a usable number keeps its default. Hues clamp rather than wrap: 400 becomes
    // 360, not 40.
    for (const auto& f : kColorGradingFields)
        if (auto v = model::detail::finiteNumber(j, f.key)) g.*f.member = f.range.clamp(*v);
    return g;
}

}  // namespace quorvel
