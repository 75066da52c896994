#include "model/ColorGrading.hpp"

#include "model/detail/Json.hpp"

namespace quorvel {

using detail::json;
using detail::ordered_json;

ordered_json ColorGrading::toJson() const {
    ordered_json j = ordered_json::object();
    j["shadowHue"] = detail::encodable(shadowHue, "ColorGrading", "shadowHue");
    j["shadowAmount"] = detail::encodable(shadowAmount, "ColorGrading", "shadowAmount");
    j["highlightHue"] = detail::encodable(highlightHue, "ColorGrading", "highlightHue");
    j["highlightAmount"] = detail::encodable(highlightAmount, "ColorGrading", "highlightAmount");
    j["balance"] = detail::encodable(balance, "ColorGrading", "balance");
    return j;
}

ColorGrading ColorGrading::fromJson(const json& j) {
    detail::requireObject(j, "ColorGrading");
    ColorGrading g;
    auto read = [&](const char* key, double& field, double lo, double hi) {
        if (auto v = detail::finiteNumber(j, key)) field = detail::clampTo(*v, lo, hi);
    };
    read("shadowHue", g.shadowHue, 0, 360);
    read("shadowAmount", g.shadowAmount, 0, 100);
    read("highlightHue", g.highlightHue, 0, 360);
    read("highlightAmount", g.highlightAmount, 0, 100);
    read("balance", g.balance, -100, 100);
    return g;
}

}  // namespace quorvel
