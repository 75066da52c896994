#include "model/PresetTransfer.hpp"

#include <cmath>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/json/JsonValues.hpp"

namespace quorvel::PresetTransfer {
namespace {

std::optional<std::vector<UserPreset>> decodeArray(const nlohmann::json& j, JsonDateForm dates) {
    if (!isJsonArray(j)) return std::nullopt;
    const std::size_t n = jsonArraySize(j);
    std::vector<UserPreset> presets;
    presets.reserve(n);
    try {
        for (std::size_t i = 0; i < n; ++i) presets.push_back(UserPreset::fromJson(jsonElement(j, i), dates));
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
    return presets;
}

// The wrapped form: all four members required, "version" an integer whose value is not
// looked at, "format" exactly ours.
std::optional<std::vector<UserPreset>> decodeFile(const nlohmann::json& j) {
    if (!isJsonObject(j)) return std::nullopt;
    const nlohmann::json* format = jsonMemberOrNull(j, "format");
    const nlohmann::json* version = jsonMemberOrNull(j, "version");
    const nlohmann::json* exportedAt = jsonMemberOrNull(j, "exportedAt");
    const nlohmann::json* presets = jsonMemberOrNull(j, "presets");
    if (!format || !version || !exportedAt || !presets) return std::nullopt;
    if (jsonString(*format) != kFormat) return std::nullopt;
    // Every integer reads as a finite whole double, so one test covers both number kinds.
    const std::optional<double> v = jsonNumber(*version);
    if (!v || !std::isfinite(*v) || std::trunc(*v) != *v) return std::nullopt;
    const std::optional<std::string> exported = jsonString(*exportedAt);
    if (!exported || !Date::fromISO8601(*exported)) return std::nullopt;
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
    // The keys are written sorted, so the order they are set in does not show; the presets
    // are written first so a damaged preset is reported before a date out of range.
    auto build = [&](Json& file) {
        makeJsonObject(file);
        Json& list = setJsonMember(file, "presets");
        makeJsonArray(list);
        for (const UserPreset& p : presets) p.writeJson(appendJsonElement(list), JsonDateForm::iso8601);
        const std::string exported = encodeISO8601(exportedAt);
        setJsonString(file, "format", kFormat);
        setJsonInteger(file, "version", kVersion);
        setJsonString(file, "exportedAt", exported);
    };
    return encodingRecord("PresetTransfer", [&] {
        return encodeJsonBuiltBy(build, JsonWriteOptions{.pretty = true, .sortedKeys = true});
    });
}

std::string fileName(std::span<const UserPreset> presets) {
    std::string name = presets.size() == 1 ? presets.front().name : std::string("Quorvel Presets");
    for (char& c : name)
        if (c == '/' || c == ':' || c == '\\') c = '-';
    return name + "." + std::string(kFileExtension);
}

std::vector<UserPreset> importPresets(std::string_view bytes) {
    // Parse errors are kept out of the exception path: the text is outside input.
    std::optional<std::vector<UserPreset>> presets;
    const bool parsed = readJsonText(bytes, [&](const nlohmann::json& document) {
        presets = decodeFile(document);
        if (!presets) presets = decodeArray(document, JsonDateForm::iso8601);
        if (!presets) presets = decodeArray(document, JsonDateForm::secondsSince2001);
    });
    if (!parsed || !presets) throw TransferError(TransferError::Kind::notAPresetFile);
    if (presets->empty()) throw TransferError(TransferError::Kind::empty);
    for (UserPreset& p : *presets) p.id = Uuid::random();
    return std::move(*presets);
}

}  // namespace quorvel::PresetTransfer
