#include "model/DenoiseSettings.hpp"

#include <cmath>

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

ordered_json DenoiseSettings::toJson() const {
    ordered_json j = ordered_json::object();
    j["mode"] = std::string(rawValue(mode));
    j["strength"] = model::detail::encodable(strength, "DenoiseSettings", "strength");
    return j;
}

DenoiseSettings DenoiseSettings::fromJson(const json& j) {
    model::detail::requireObject(j, "DenoiseSettings");
    DenoiseSettings d;
    const json* mode = model::detail::member(j, "mode");
    if (!mode || !mode->is_string()) model::detail::failDecoding("DenoiseSettings", "\"mode\" is missing.");
    auto m = denoiseModeFromRaw(mode->get_ref<const std::string&>());
    if (!m) model::detail::failDecoding("DenoiseSettings", "\"mode\" is not \"auto\" or \"manual\".");
    d.mode = *m;
    if (const json* s = model::detail::member(j, "strength")) {
        auto v = model::detail::numberValue(*s);
        if (!v) model::detail::failDecoding("DenoiseSettings", "\"strength\" is not a number.");
        if (std::isfinite(*v)) d.strength = model::detail::clampTo(*v, 0, 100);
    }
    return d;
}

}  // namespace quorvel
