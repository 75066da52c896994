/*
 * Writes and reads one analysis result as a JSON object. Reading goes through required and
 * requiredText, so a missing key and a value of the wrong type fail with different messages, and a
 * result is returned only when all four values were read.
 */
#include "model/SmartImportResult.hpp"

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

namespace {
constexpr const char* kRecord = "SmartImportResult";

// The reference points into `j`, so it must not outlive that document.
const json& required(const json& j, const char* key) {
    const json* v = model::detail::member(j, key);
    if (!v) model::detail::failDecoding(kRecord, std::string("\"") + key + "\" is missing.");
    return *v;
}

std::string requiredText(const json& j, const char* key) {
    const json& v = required(j, key);
    std::optional<std::string> text = jsonString(v);
    if (!text) model::detail::failDecoding(kRecord, std::string("\"") + key + "\" is not text.");
    return std::move(*text);
}
}  // namespace

void SmartImportResult::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    recipe.writeJson(setJsonMember(j, "recipe"));
    setJsonString(j, "presetID", presetID);
    setJsonString(j, "summary", summary);
    setJsonBool(j, "hasPeople", hasPeople);
}

SmartImportResult SmartImportResult::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    SmartImportResult r;
    r.recipe = LookRecipe::fromJson(required(j, "recipe"));
    r.presetID = requiredText(j, "presetID");
    r.summary = requiredText(j, "summary");
    const json& people = required(j, "hasPeople");
    const std::optional<bool> hasPeople = jsonBool(people);
    // This tests whether a boolean was found, not its value: a stored false passes and is kept.
    if (!hasPeople) model::detail::failDecoding(kRecord, "\"hasPeople\" is not a boolean.");
    r.hasPeople = *hasPeople;
    return r;
}

}  // namespace quorvel
