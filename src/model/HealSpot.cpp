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
    if (!(radius > 0 && radius <= 0.25)) return false;
    if (!unit(centerX + sourceOffsetX) || !unit(centerY + sourceOffsetY)) return false;
    return std::hypot(sourceOffsetX, sourceOffsetY) > 0;
}

ordered_json HealSpot::toJson() const {
    ordered_json j = ordered_json::object();
    j["centerX"] = model::detail::encodable(centerX, "HealSpot", "centerX");
    j["centerY"] = model::detail::encodable(centerY, "HealSpot", "centerY");
    j["radius"] = model::detail::encodable(radius, "HealSpot", "radius");
    j["sourceOffsetX"] = model::detail::encodable(sourceOffsetX, "HealSpot", "sourceOffsetX");
    j["sourceOffsetY"] = model::detail::encodable(sourceOffsetY, "HealSpot", "sourceOffsetY");
    return j;
}

HealSpot HealSpot::fromJson(const json& j) {
    model::detail::requireObject(j, "HealSpot");
    auto read = [&](const char* key) {
        auto it = j.find(key);
        if (it == j.end()) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is missing.");
        auto v = model::detail::numberValue(*it);
        if (!v) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is not a number.");
        // NaN and infinity never reach a recipe.
        if (!std::isfinite(*v)) model::detail::failDecoding("HealSpot", std::string("\"") + key + "\" is not finite.");
        return *v;
    };
    HealSpot s;
    s.centerX = read("centerX");
    s.centerY = read("centerY");
    s.radius = read("radius");
    s.sourceOffsetX = read("sourceOffsetX");
    s.sourceOffsetY = read("sourceOffsetY");
    return s;
}

}  // namespace quorvel
