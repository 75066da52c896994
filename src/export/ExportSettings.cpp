/*
 * Turns export settings into compact JSON text under one user default and back again. Loading runs
 * in two stages, text to JSON document and document to settings, and a failure in either falls
 * through to a fresh value with the built-in defaults. The HDR switch has no fixed default when
 * decoding: it is read from the user defaults first and passed into the decoder. Saving goes the
 * other way and touches the store only once the whole text has been encoded.
 */
#include "export/ExportSettings.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel {
namespace {

constexpr std::string_view kRecord = "ExportSettings";

// The view borrows the bytes of `data` without copying them, so it is valid only while `data`
// lives and stays unchanged.
std::string_view text(const DefaultsData& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace

// A stored false under the first key does not win over a true under the second: either switch
// turns HDR on.
bool ExportSettings::hdrDefault(const UserDefaults& defaults) {
    if (defaults.getBool(kHDRKey).value_or(false)) return true;
    return defaults.getBool(kAdaptiveHDRKey).value_or(false);
}

ExportSettings ExportSettings::init(const UserDefaults& defaults) {
    ExportSettings settings;
    settings.exportHDR = hdrDefault(defaults);
    return settings;
}

ExportSettings ExportSettings::load(const UserDefaults& defaults) {
    const bool hdr = hdrDefault(defaults);
    if (const auto data = defaults.getData(kDefaultsKey)) {
        if (const auto document = tryParseJson<nlohmann::json>(text(*data))) {
            // A record that decodes is returned whole; one bad field discards all the stored
            // fields, not just its own.
            if (auto settings = decodeOrNothing([&] { return fromJson(*document, hdr); })) return *settings;
        }
    }
    ExportSettings settings;
    settings.exportHDR = hdr;
    return settings;
}

void ExportSettings::save(UserDefaults& defaults, const ExportSettings& settings) {
    std::string encoded;
    try {
        encoded = encodeJson(settings.toJson());
    } catch (const JsonEncodingError&) {
        return;  // the previous stored settings stay
    }
    defaults.setData(kDefaultsKey, DefaultsData(encoded.begin(), encoded.end()));
}

nlohmann::ordered_json ExportSettings::toJson() const {
    // Checked before anything is built because the JSON library writes NaN and infinity as null,
    // which would read back as a missing key and silently turn into the default quality.
    if (!std::isfinite(quality))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, "/quality",
                                "\"quality\" is not a finite number", kRecord);
    // The ordered object keeps insertion order, so the order of these assignments is the order of
    // the keys in the stored text.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["format"] = std::string(rawValue(format));
    j["quality"] = quality;
    j["longEdge"] = longEdge;
    j["naming"] = std::string(rawValue(naming));
    j["customName"] = customName;
    j["includeMetadata"] = includeMetadata;
    j["removeLocation"] = removeLocation;
    j["revealWhenDone"] = revealWhenDone;
    if (folderPath) j["folderPath"] = *folderPath;
    j["exportHDR"] = exportHDR;
    if (presetName) j["presetName"] = *presetName;
    return j;
}

ExportSettings ExportSettings::fromJson(const nlohmann::json& j, bool hdrDefault) {
    return decodingRecord(kRecord, [&] {
        requireObject(j);
        // Starts from the member initialisers, and each `value_or` below falls back to the field's
        // own value; a new default therefore needs changing only in the struct.
        ExportSettings s;
        s.format = optionalRawValue(j, "format", exportFormatFromRaw).value_or(s.format);
        s.quality = optionalDouble(j, "quality").value_or(s.quality);
        s.longEdge = optionalInt(j, "longEdge").value_or(s.longEdge);
        s.naming = optionalRawValue(j, "naming", exportNamingFromRaw).value_or(s.naming);
        s.customName = optionalString(j, "customName").value_or(s.customName);
        s.includeMetadata = optionalBool(j, "includeMetadata").value_or(s.includeMetadata);
        s.removeLocation = optionalBool(j, "removeLocation").value_or(s.removeLocation);
        s.revealWhenDone = optionalBool(j, "revealWhenDone").value_or(s.revealWhenDone);
        s.folderPath = optionalString(j, "folderPath");
        s.exportHDR = optionalBool(j, "exportHDR").value_or(hdrDefault);
        s.presetName = optionalString(j, "presetName");
        return s;
    });
}

}  // namespace quorvel
