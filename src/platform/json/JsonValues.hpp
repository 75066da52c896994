#pragma once
// Building and inspecting documents through references only, so a record's coder compiles
// without the JSON library's full header (each translation unit that includes it spends
// seconds on it). Building writes into the ordered writing form (Json); inspecting reads the
// plain form records decode from. The record then offers
//     void writeJson(Json& out) const;
//     template <class J = Json> J toJson() const { J j; writeJson(j); return j; }
// and only callers that hold a whole document need the full header.
#include "platform/json/JsonDate.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// --- Building (each setter adds the key at the end, or replaces its value in place) ---
// Makes `value` an empty object / array.
void makeJsonObject(Json& value);
void makeJsonArray(Json& value);
void setJsonNumber(Json& object, std::string_view key, double value);
void setJsonInteger(Json& object, std::string_view key, std::int64_t value);
void setJsonBool(Json& object, std::string_view key, bool value);
void setJsonString(Json& object, std::string_view key, std::string_view value);
// The date under `key` in the given form, refused as encodeDate refuses it.
void setJsonDate(Json& object, std::string_view key, Date value, JsonDateForm form);
// An array of numbers under `key`.
void setJsonNumbers(Json& object, std::string_view key, std::span<const double> values);
// The member under `key`, made null for the caller to fill (e.g. with a record's writeJson).
Json& setJsonMember(Json& object, std::string_view key);
// A new null element at the end of an array, for the caller to fill.
Json& appendJsonElement(Json& array);

// --- Inspecting (nothing when the value is of another kind) ---
std::optional<double> jsonNumber(const nlohmann::json& value);
std::optional<bool> jsonBool(const nlohmann::json& value);
std::optional<std::string> jsonString(const nlohmann::json& value);
bool isJsonObject(const nlohmann::json& value);
bool isJsonArray(const nlohmann::json& value);
// The array's length (0 for anything that is not an array) and its elements.
std::size_t jsonArraySize(const nlohmann::json& value);
const nlohmann::json& jsonElement(const nlohmann::json& array, std::size_t index);
// The member under `key` also when its value is null; nullptr when the key is missing or
// `object` is no object (member() in JsonDecoding.hpp treats null as missing).
const nlohmann::json* jsonMemberOrNull(const nlohmann::json& object, std::string_view key);

// --- Whole documents ---
// The document `write` builds, encoded as encodeJson does (JsonEncodingError on failure).
std::string encodeJsonBuiltBy(const std::function<void(Json&)>& write, JsonWriteOptions options = {});
// Parses `text` as tryParseJson does and hands the document to `read`; false, without calling
// `read`, when the text is not JSON or nests too deep.
bool readJsonText(std::string_view text, const std::function<void(const nlohmann::json&)>& read);

}  // namespace quorvel
