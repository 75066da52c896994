#include "model/ColorGrading.hpp"

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

ordered_json ColorGrading::toJson() const {
    ordered_json j = ordered_json::object();
    for (const auto& f : kColorGradingFields)
        j[std::string(f.key)] = model::detail::encodable(this->*f.member, "ColorGrading", f.key);
    return j;
}

ColorGrading ColorGrading::fromJson(const json& j) {
    model::detail::requireObject(j, "ColorGrading");
    ColorGrading g;
    for (const auto& f : kColorGradingFields)
        if (auto v = model::detail::finiteNumber(j, f.key)) g.*f.member = f.range.clamp(*v);
    return g;
}

}  // namespace quorvel
