/*
 * Converts the denoise choice to and from JSON, strict about the mode and the type of the strength
 * but lenient about the strength's range.
 */
#include "model/DenoiseSettings.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

void DenoiseSettings::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    setJsonString(j, "mode", rawValue(mode));
    model::detail::setEncodable(j, "strength", strength, "DenoiseSettings");
}

DenoiseSettings DenoiseSettings::fromJson(const json& j) {
    model::detail::requireObject(j, "DenoiseSettings");
    DenoiseSettings d;
    const json* mode = model::detail::member(j, "mode");
    const std::optional<std::string> modeText = mode ? jsonString(*mode) : std::nullopt;
    // The failure has to leave by exception, since modeText is dereferenced right after.
    if (!modeText) model::detail::failDecoding("DenoiseSettings", "\"mode\" is missing.");
    auto m = denoiseModeFromRaw(*modeText);
    if (!m) model::detail::failDecoding("DenoiseSettings", "\"mode\" is not \"auto\" or \"manual\".");
    d.mode = *m;
    if (const json* s = model::detail::member(j, "strength")) {
        auto v = model::detail::numberValue(*s);
        if (!v) model::detail::failDecoding("DenoiseSettings", "\"strength\" is not a number.");
        // The finite test comes before the clamp, so infinity keeps the default 50 instead of
        // becoming 100; 140 becomes 100 and -3 becomes 0.
        if (std::isfinite(*v)) d.strength = model::detail::clampTo(*v, 0, 100);
    }
    return d;
}

}  // namespace quorvel
