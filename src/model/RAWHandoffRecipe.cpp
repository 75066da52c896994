/*
 * Converts a handoff recipe to and from JSON text. encoded() builds the document through
 * writeJson, and decode() parses the text and passes it to fromJson, which fails under the name
 * kRecord unless all three keys hold usable values.
 */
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

void RAWHandoffRecipe::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    // ordered_json keeps insertion order, so the order of these calls is the key order of the
    // output.
    recipe.writeJson(setJsonMember(j, "recipe"));
    model::detail::setEncodable(j, "modifiedAt", modifiedAt, kRecord);
    setJsonString(j, "sourceDeviceName", sourceDeviceName);
}

RAWHandoffRecipe RAWHandoffRecipe::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    RAWHandoffRecipe r;
    const json* recipe = model::detail::member(j, "recipe");
    if (!recipe) model::detail::failDecoding(kRecord, "\"recipe\" is missing.");
    r.recipe = LookRecipe::fromJson(*recipe);
    const json* modified = model::detail::member(j, "modifiedAt");
    auto ms = modified ? model::detail::numberValue(*modified) : std::nullopt;
    // The presence test comes first because *ms may be read only when ms holds a value. A NaN
    // stored here would make the recipe unequal even to itself.
    if (!ms || !std::isfinite(*ms)) model::detail::failDecoding(kRecord, "\"modifiedAt\" is missing or not a finite number.");
    r.modifiedAt = *ms;
    const json* device = model::detail::member(j, "sourceDeviceName");
    std::optional<std::string> deviceName = device ? jsonString(*device) : std::nullopt;
    if (!deviceName) model::detail::failDecoding(kRecord, "\"sourceDeviceName\" is missing or not text.");
    r.sourceDeviceName = std::move(*deviceName);
    return r;
}

std::string RAWHandoffRecipe::encoded() const {
    // A device name that is not UTF-8 is refused, never written changed.
    return encodingRecord(kRecord, [&] { return encodeJsonBuiltBy([&](ordered_json& j) { writeJson(j); }); });
}

RAWHandoffRecipe RAWHandoffRecipe::decode(std::string_view text) {
    RAWHandoffRecipe r;
    // False stands for text that did not parse; a parsed document with unusable keys is refused
    // inside fromJson with its own message.
    if (!readJsonText(text, [&](const json& j) { r = fromJson(j); }))
        model::detail::failDecoding(kRecord, "the text is not JSON.");
    return r;
}

}  // namespace quorvel
