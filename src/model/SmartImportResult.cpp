#include "model/SmartImportResult.hpp"

#include "model/detail/Json.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

namespace {
constexpr const char* kRecord = "SmartImportResult";

const json& required(const json& j, const char* key) {
    const json* v = model::detail::member(j, key);
    if (!v) model::detail::failDecoding(kRecord, std::string("\"") + key + "\" is missing.");
    return *v;
}

std::string requiredText(const json& j, const char* key) {
    const json& v = required(j, key);
    if (!v.is_string()) model::detail::failDecoding(kRecord, std::string("\"") + key + "\" is not text.");
    return v.get<std::string>();
}
}  // namespace

ordered_json SmartImportResult::toJson() const {
    ordered_json j = ordered_json::object();
    j["recipe"] = recipe.toJson();
    j["presetID"] = presetID;
    j["summary"] = summary;
    j["hasPeople"] = hasPeople;
    return j;
}

SmartImportResult SmartImportResult::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    SmartImportResult r;
    r.recipe = LookRecipe::fromJson(required(j, "recipe"));
    r.presetID = requiredText(j, "presetID");
    r.summary = requiredText(j, "summary");
    const json& people = required(j, "hasPeople");
    if (!people.is_boolean()) model::detail::failDecoding(kRecord, "\"hasPeople\" is not a boolean.");
    r.hasPeople = people.get<bool>();
    return r;
}

}  // namespace quorvel
