#include "model/RAWHandoffRecipe.hpp"

#include <cmath>

#include "model/detail/Json.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

using detail::json;
using detail::ordered_json;

namespace {
constexpr const char* kRecord = "RAWHandoffRecipe";
}

ordered_json RAWHandoffRecipe::toJson() const {
    ordered_json j = ordered_json::object();
    j["recipe"] = recipe.toJson();
    j["modifiedAt"] = detail::encodable(modifiedAt, kRecord, "modifiedAt");
    j["sourceDeviceName"] = sourceDeviceName;
    return j;
}

RAWHandoffRecipe RAWHandoffRecipe::fromJson(const json& j) {
    detail::requireObject(j, kRecord);
    RAWHandoffRecipe r;
    const json* recipe = detail::member(j, "recipe");
    if (!recipe) detail::failDecoding(kRecord, "\"recipe\" is missing.");
    r.recipe = LookRecipe::fromJson(*recipe);
    const json* modified = detail::member(j, "modifiedAt");
    auto ms = modified ? detail::numberValue(*modified) : std::nullopt;
    if (!ms || !std::isfinite(*ms)) detail::failDecoding(kRecord, "\"modifiedAt\" is missing or not a finite number.");
    r.modifiedAt = *ms;
    const json* device = detail::member(j, "sourceDeviceName");
    if (!device || !device->is_string()) detail::failDecoding(kRecord, "\"sourceDeviceName\" is missing or not text.");
    r.sourceDeviceName = device->get<std::string>();
    return r;
}

std::string RAWHandoffRecipe::encoded() const {
    // A device name that is not UTF-8 is refused, never written changed.
    return encodingRecord(kRecord, [&] { return encodeJson(toJson()); });
}

RAWHandoffRecipe RAWHandoffRecipe::decode(std::string_view text) {
    std::optional<json> j = tryParseJson<json>(text);
    if (!j) detail::failDecoding(kRecord, "the text is not JSON.");
    return fromJson(*j);
}

}  // namespace quorvel
