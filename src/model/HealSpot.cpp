/*
 * Stores a heal spot as five required numbers and tests its geometry. Decoding checks presence,
 * type and finiteness only; the limits live in isValid, which fromJson does not call, so a decoded
 * radius of 0.5 loads and then tests as invalid.
 */
#include "model/HealSpot.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

bool HealSpot::isValid() const {
    for (double v : {centerX, centerY, radius, sourceOffsetX, sourceOffsetY})
        if (!std::isfinite(v)) return false;
    auto unit = [](double v) { return v >= 0 && v <= 1; };
    if (!unit(centerX) || !unit(centerY)) return false;
    // Zero is refused and exactly 0.25 is accepted.
    if (!(radius > 0 && radius <= 0.25)) return false;
    // The offset is relative to the centre: centerX 0.9 with offset 0.2 puts the source at 1.1 and
    // fails, while -0.2 gives 0.7 and passes. Only the source's centre is tested, not its radius.
    if (!unit(centerX + sourceOffsetX) || !unit(centerY + sourceOffsetY)) return false;
    // A zero offset would make the spot its own source.
    return std::hypot(sourceOffsetX, sourceOffsetY) > 0;
}

void HealSpot::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    model::detail::setEncodable(j, "centerX", centerX, "HealSpot");
    model::detail::setEncodable(j, "centerY", centerY, "HealSpot");
    model::detail::setEncodable(j, "radius", radius, "HealSpot");
    model::detail::setEncodable(j, "sourceOffsetX", sourceOffsetX, "HealSpot");
    model::detail::setEncodable(j, "sourceOffsetY", sourceOffsetY, "HealSpot");
}

HealSpot HealSpot::fromJson(const json& j) {
    model::detail::requireObject(j, "HealSpot");
    auto read = [&](const char* key) {
        // A null value is present, so it is "not a number" rather than missing.
        const json* value = jsonMemberOrNull(j, key);
        if (!value) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is missing.");
        auto v = model::detail::numberValue(*value);
        if (!v) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is not a number.");
        // NaN and infinity never reach a recipe.
        if (!std::isfinite(*v)) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is not finite.");
        return *v;
    };
    HealSpot s;
    // The reading order decides which error is reported: with centerX and radius both missing, the
    // message names centerX.
    s.centerX = read("centerX");
    s.centerY = read("centerY");
    s.radius = read("radius");
    s.sourceOffsetX = read("sourceOffsetX");
    s.sourceOffsetY = read("sourceOffsetY");
    return s;
}

}  // namespace quorvel
