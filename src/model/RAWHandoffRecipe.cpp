#include "model/RAWHandoffRecipe.hpp"

#include <cmath>

#include "model/detail/Json.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

namespace {
constexpr const char* kRecord = "RAWHandoffRecipe";
}

ordered_json RAWHandoffRecipe::toJson() const {
    ordered_json j = ordered_json::object();
    j["recipe"] = recipe.toJson();
    j["modifiedAt"] = model::detail::encodable(modifiedAt, kRecord, "modifiedAt");
    j["sourceDeviceName"] = sourceDeviceName;
    return j;
}

RAWHandoffRecipe RAWHandoffRecipe::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    RAWHandoffRecipe r;
    const json* recipe = model::detail::member(j, "recipe");
    if (!recipe) model::detail::failDecoding(kRecord, "\"recipe\" is missing.");
    r.recipe = LookRecipe::fromJson(*recipe);
    const json* modified = model::detail::member(j, "modifiedAt");
    auto ms = modified ? model::detail::numberValue(*modified) : std::nullopt;
    if (!ms || !std::isfinite(*ms)) model::detail::failDecoding(kRecord, "\"modifiedAt\" is missing or not a finite number.");
    r.modifiedAt = *ms;
    const json* device = model::detail::member(j, "sourceDeviceName");
    if (!device || !device->is_string()) model::detail::failDecoding(kRecord, "\"sourceDeviceName\" is missing or not text.");
    r.sourceDeviceName = device->get<std::string>();
    return r;
}

std::string RAWHandoffRecipe::encoded() const {
    // A device name that is not UTF-8 is refused, never written changed.
    return encodingRecord(kRecord, [&] { return encodeJson(toJson()); });
}

RAWHandoffRecipe RAWHandoffRecipe::decode(std::string_view text) {
    std::optional<json> j = tryParseJson<json>(text);
    if (!j) model::detail::failDecoding(kRecord, "the text is not JSON.");
    return fromJson(*j);
}

}  // namespace quorvel
