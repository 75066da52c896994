#include "model/UserMask.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

ordered_json UserMask::Point::toJson() const {
    ordered_json j = ordered_json::object();
    j["x"] = model::detail::encodable(x, "UserMask.Point", "x");
    j["y"] = model::detail::encodable(y, "UserMask.Point", "y");
    return j;
}

UserMask::Point UserMask::Point::fromJson(const json& j) {
    model::detail::requireObject(j, "UserMask.Point");
    auto read = [&](const char* key) {
        const json* v = model::detail::member(j, key);
        auto d = v ? model::detail::numberValue(*v) : std::nullopt;
        if (!d) model::detail::failDecoding("UserMask.Point", std::string("\"") + key + "\" is missing or not a number.");
        return std::isfinite(*d) ? model::detail::clampTo(*d, 0, 1) : 0.5;
    };
    Point p;
    p.x = read("x");
    p.y = read("y");
    return p;
}

ordered_json UserMask::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id.text();
    j["kind"] = std::string(rawValue(kind));
    j["exposure"] = model::detail::encodable(exposure, "UserMask", "exposure");
    j["temperature"] = model::detail::encodable(temperature, "UserMask", "temperature");
    j["saturation"] = model::detail::encodable(saturation, "UserMask", "saturation");
    j["clarity"] = model::detail::encodable(clarity, "UserMask", "clarity");
    j["start"] = start.toJson();
    j["end"] = end.toJson();
    return j;
}

UserMask UserMask::fromJson(const json& j) {
    model::detail::requireObject(j, "UserMask");
    UserMask m;
    if (const json* id = model::detail::member(j, "id")) {
        auto parsed = id->is_string() ? Uuid::parse(id->get_ref<const std::string&>()) : std::nullopt;
        if (!parsed) model::detail::failDecoding("UserMask", "\"id\" is not a UUID.");
        m.id = *parsed;
    }
    const json* kind = model::detail::member(j, "kind");
    auto k = kind && kind->is_string() ? userMaskKindFromRaw(kind->get_ref<const std::string&>()) : std::nullopt;
    if (!k) model::detail::failDecoding("UserMask", "\"kind\" is missing or unknown.");
    m.kind = *k;
    auto number = [&](const char* key, double limit) {
        const json* v = model::detail::member(j, key);
        if (!v) return 0.0;
        auto d = model::detail::numberValue(*v);
        if (!d) model::detail::failDecoding("UserMask", std::string("\"") + key + "\" is not a number.");
        return std::isfinite(*d) ? model::detail::clampTo(*d, -limit, limit) : 0.0;
    };
    m.exposure = number("exposure", 3);
    m.temperature = number("temperature", 100);
    m.saturation = number("saturation", 100);
    m.clarity = number("clarity", 100);
    if (const json* s = model::detail::member(j, "start")) m.start = Point::fromJson(*s);
    if (const json* e = model::detail::member(j, "end")) m.end = Point::fromJson(*e);
    return m;
}

}  // namespace quorvel
