#include "model/PresetTransfer.hpp"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel::PresetTransfer {
namespace {

std::optional<std::vector<UserPreset>> decodeArray(const nlohmann::json& j, JsonDateForm dates) {
    if (!j.is_array()) return std::nullopt;
    std::vector<UserPreset> presets;
    presets.reserve(j.size());
    try {
        for (const auto& element : j) presets.push_back(UserPreset::fromJson(element, dates));
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
    return presets;
}

// The wrapped form: all four members required, "version" an integer whose value is not
// looked at, "format" exactly ours.
std::optional<std::vector<UserPreset>> decodeFile(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto format = j.find("format");
    const auto version = j.find("version");
    const auto exportedAt = j.find("exportedAt");
    const auto presets = j.find("presets");
    if (format == j.end() || version == j.end() || exportedAt == j.end() || presets == j.end()) return std::nullopt;
    if (!format->is_string() || format->get_ref<const std::string&>() != kFormat) return std::nullopt;
    const bool integral = version->is_number_integer() ||
                          (version->is_number_float() && std::isfinite(version->get<double>()) &&
                           std::trunc(version->get<double>()) == version->get<double>());
    if (!integral) return std::nullopt;
    if (!exportedAt->is_string() || !Date::fromISO8601(exportedAt->get_ref<const std::string&>())) return std::nullopt;
    return decodeArray(*presets, JsonDateForm::iso8601);
}

}  // namespace

TransferError::TransferError(Kind kind) : std::runtime_error(std::string(sentence(kind))), kind_(kind) {}

std::string_view TransferError::sentence(Kind kind) {
    switch (kind) {
        case Kind::notAPresetFile: return "This file isn't an Quorvel preset file.";
        case Kind::empty: return "This preset file has no presets in it.";
    }
    return {};
}

std::string exportData(std::span<const UserPreset> presets) { return exportData(presets, Date::now()); }

std::string exportData(std::span<const UserPreset> presets, Date exportedAt) {
    Json list = Json::array();
    for (const UserPreset& p : presets) list.push_back(p.toJson(JsonDateForm::iso8601));
    Json file = Json::object();
    file["format"] = std::string(kFormat);
    file["version"] = kVersion;
    file["exportedAt"] = encodeDate(exportedAt, JsonDateForm::iso8601);
    file["presets"] = std::move(list);
    return encodingRecord("PresetTransfer",
                          [&] { return encodeJson(file, JsonWriteOptions{.pretty = true, .sortedKeys = true}); });
}

std::string fileName(std::span<const UserPreset> presets) {
    std::string name = presets.size() == 1 ? presets.front().name : std::string("Quorvel Presets");
    for (char& c : name)
        if (c == '/' || c == ':' || c == '\\') c = '-';
    return name + "." + std::string(kFileExtension);
}

std::vector<UserPreset> importPresets(std::string_view bytes) {
    // Parse errors are kept out of the exception path: the text is outside input.
    const std::optional<nlohmann::json> parsed = tryParseJson<nlohmann::json>(bytes);
    if (!parsed) throw TransferError(TransferError::Kind::notAPresetFile);
    const nlohmann::json& document = *parsed;
    std::optional<std::vector<UserPreset>> presets = decodeFile(document);
    if (!presets) presets = decodeArray(document, JsonDateForm::iso8601);
    if (!presets) presets = decodeArray(document, JsonDateForm::secondsSince2001);
    if (!presets) throw TransferError(TransferError::Kind::notAPresetFile);
    if (presets->empty()) throw TransferError(TransferError::Kind::empty);
    for (UserPreset& p : *presets) p.id = Uuid::random();
    return std::move(*presets);
}

}  // namespace quorvel::PresetTransfer
