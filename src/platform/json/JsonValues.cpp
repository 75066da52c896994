// Building and inspecting documents for coders that see only the forward declarations.
#include "platform/json/JsonValues.hpp"

#include <nlohmann/json.hpp>

#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

// Setters write through operator[] under a std::string copy of the key, and the readers that
// return an optional test the value's kind first, so a mismatch gives nothing instead of an
// exception. Whole documents live inside the last two functions, which lend them to a callback by
// reference.
void makeJsonObject(Json& value) { value = Json::object(); }
void makeJsonArray(Json& value) { value = Json::array(); }

// A null `object` turns into an object at its first key; on an array or a scalar, operator[]
// throws.
void setJsonNumber(Json& object, std::string_view key, double value) { object[std::string(key)] = value; }
void setJsonInteger(Json& object, std::string_view key, std::int64_t value) { object[std::string(key)] = value; }
void setJsonBool(Json& object, std::string_view key, bool value) { object[std::string(key)] = value; }

void setJsonString(Json& object, std::string_view key, std::string_view value) {
    object[std::string(key)] = std::string(value);
}

void setJsonDate(Json& object, std::string_view key, Date value, JsonDateForm form) {
    object[std::string(key)] = encodeDate<Json>(value, form);
}

void setJsonNumbers(Json& object, std::string_view key, std::span<const double> values) {
    Json a = Json::array();
    for (double v : values) a.push_back(v);
    object[std::string(key)] = std::move(a);
}

Json& setJsonMember(Json& object, std::string_view key) {
    Json& member = object[std::string(key)];
    // Drops what an existing key held, so a refill doesn't mix with old members.
    member = nullptr;
    return member;
}

Json& appendJsonElement(Json& array) {
    array.push_back(nullptr);
    // This refers into the array's own storage: fill the element before appending another, which
    // may move it.
    return array.back();
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
    // Integers pass as well: 3 comes back as 3.0, and beyond 2^53 neighbouring integers can merge.
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<bool> jsonBool(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::string> jsonString(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get_ref<const std::string&>();
}

bool isJsonObject(const nlohmann::json& value) { return value.is_object(); }
bool isJsonArray(const nlohmann::json& value) { return value.is_array(); }

std::size_t jsonArraySize(const nlohmann::json& value) { return value.is_array() ? value.size() : 0; }

// at() throws for an index past the end, so keep it below jsonArraySize().
const nlohmann::json& jsonElement(const nlohmann::json& array, std::size_t index) { return array.at(index); }

const nlohmann::json* jsonMemberOrNull(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

std::string encodeJsonBuiltBy(const std::function<void(Json&)>& write, JsonWriteOptions options) {
    Json document;
    write(document);
    return encodeJson(document, options);
}

bool readJsonText(std::string_view text, const std::function<void(const nlohmann::json&)>& read) {
    std::optional<nlohmann::json> document = tryParseJson<nlohmann::json>(text);
    if (!document) return false;
    // The document dies when this function returns, so `read` must copy whatever it wants to keep.
    read(*document);
    return true;
}

}  // namespace quorvel
