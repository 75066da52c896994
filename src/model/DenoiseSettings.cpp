#include "model/DenoiseSettings.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using detail::json;
using detail::ordered_json;

ordered_json DenoiseSettings::toJson() const {
    ordered_json j = ordered_json::object();
    j["mode"] = std::string(rawValue(mode));
    j["strength"] = detail::encodable(strength, "DenoiseSettings", "strength");
    return j;
}

DenoiseSettings DenoiseSettings::fromJson(const json& j) {
    detail::requireObject(j, "DenoiseSettings");
    DenoiseSettings d;
    const json* mode = detail::member(j, "mode");
    if (!mode || !mode->is_string()) detail::failDecoding("DenoiseSettings", "\"mode\" is missing.");
    auto m = denoiseModeFromRaw(mode->get_ref<const std::string&>());
    if (!m) detail::failDecoding("DenoiseSettings", "\"mode\" is not \"auto\" or \"manual\".");
    d.mode = *m;
    if (const json* s = detail::member(j, "strength")) {
        auto v = detail::numberValue(*s);
        if (!v) detail::failDecoding("DenoiseSettings", "\"strength\" is not a number.");
        if (std::isfinite(*v)) d.strength = detail::clampTo(*v, 0, 100);
    }
    return d;
}

}  // namespace quorvel
