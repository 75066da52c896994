/*
 * Writes and reads one mask, with its two gradient points as nested objects. Reading starts from a
 * default mask and overwrites what the document holds, so absent optional keys keep usable values.
 * A value of the wrong type is refused, while a number that is out of range or not finite is
 * repaired.
 */
#include "model/UserMask.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

void UserMask::Point::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    model::detail::setEncodable(j, "x", x, "UserMask.Point");
    model::detail::setEncodable(j, "y", y, "UserMask.Point");
}

UserMask::Point UserMask::Point::fromJson(const json& j) {
    model::detail::requireObject(j, "UserMask.Point");
    auto read = [&](const char* key) {
        const json* v = model::detail::member(j, key);
        auto d = v ? model::detail::numberValue(*v) : std::nullopt;
        if (!d) model::detail::failDecoding("UserMask.Point", std::string("\"") + key + "\" is missing or not a number.");
        // The finite test comes before the clamp so that an infinite position lands in the middle,
        // not on an edge.
        return std::isfinite(*d) ? model::detail::clampTo(*d, 0, 1) : 0.5;
    };
    Point p;
    p.x = read("x");
    p.y = read("y");
    return p;
}

void UserMask::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    setJsonString(j, "id", id.text());
    setJsonString(j, "kind", rawValue(kind));
    model::detail::setEncodable(j, "exposure", exposure, "UserMask");
    model::detail::setEncodable(j, "temperature", temperature, "UserMask");
    model::detail::setEncodable(j, "saturation", saturation, "UserMask");
    model::detail::setEncodable(j, "clarity", clarity, "UserMask");
    start.writeJson(setJsonMember(j, "start"));
    end.writeJson(setJsonMember(j, "end"));
}

UserMask UserMask::fromJson(const json& j) {
    model::detail::requireObject(j, "UserMask");
    UserMask m;
    // The default mask already carries a random id, which stays when the key is absent. Reading
    // such a document twice therefore gives two masks that compare unequal.
    if (const json* id = model::detail::member(j, "id")) {
        const std::optional<std::string> text = jsonString(*id);
        auto parsed = text ? Uuid::parse(*text) : std::nullopt;
        if (!parsed) model::detail::failDecoding("UserMask", "\"id\" is not a UUID.");
        m.id = *parsed;
    }
    const json* kind = model::detail::member(j, "kind");
    // Missing, not text and unknown all end as an empty optional, so the single test below covers
    // the three cases.
    const std::optional<std::string> kindText = kind ? jsonString(*kind) : std::nullopt;
    auto k = kindText ? userMaskKindFromRaw(*kindText) : std::nullopt;
    if (!k) model::detail::failDecoding("UserMask", "\"kind\" is missing or unknown.");
    m.kind = *k;
    // Reads a number with a symmetric range: with limit 3, an exposure of 5 becomes 3 and -7
    // becomes -3. Absent or non-finite gives 0, the neutral value.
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
    // A point that is present must be complete: one with only `x` is refused by Point::fromJson
    // and does not take its `y` from the default.
    if (const json* s = model::detail::member(j, "start")) m.start = Point::fromJson(*s);
    if (const json* e = model::detail::member(j, "end")) m.end = Point::fromJson(*e);
    return m;
}

}  // namespace quorvel
