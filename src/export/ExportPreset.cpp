/*
 * Converts export presets to and from JSON and keeps the user's list in the user defaults. A
 * constant table supplies the built-in presets and also decides which ids count as built in.
 * Loading and saving share decodeList, so a stored list that loading would ignore is the same one
 * that saving puts aside before writing over it.
 */
#include "export/ExportPreset.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/defaults/UnreadableValues.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel {
namespace {

constexpr std::string_view kRecord = "ExportPreset";

struct BuiltInRow {
    std::string_view id;
    std::string_view name;
    ExportSettings::Format format;
    double quality;
    std::int64_t longEdge;
    bool includeMetadata;
    bool removeLocation;
};

// Only the print preset keeps GPS data.
constexpr BuiltInRow kBuiltIns[] = {
    {"A1000000-0000-0000-0000-000000000001", "Web JPEG (2048 px)", ExportSettings::Format::jpeg, 88, 2048, true, true},
    {"A1000000-0000-0000-0000-000000000002", "Full-Res Display P3 HEIF", ExportSettings::Format::heif, 92, 0, true, true},
    {"A1000000-0000-0000-0000-000000000003", "Print 16-bit TIFF", ExportSettings::Format::tiff16, 90, 0, true, false},
    {"A1000000-0000-0000-0000-000000000004", "Original Archive", ExportSettings::Format::original, 90, 0, true, true},
};

// The parse result is dereferenced unchecked, so each id in kBuiltIns must be valid UUID text.
Uuid builtInID(const BuiltInRow& row) { return *Uuid::parse(row.id); }

// The view borrows the bytes of `data` and must not outlive it.
std::string_view text(const DefaultsData& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The stored list, or nothing when it does not decode.
std::optional<std::vector<ExportPreset>> decodeList(const DefaultsData& data, bool hdrDefault) {
    const auto document = tryParseJson<nlohmann::json>(text(data));
    if (!document || !document->is_array()) return std::nullopt;
    // One bad element fails the whole list: with four good presets and one broken one the result
    // is nothing, not the four.
    return decodeOrNothing([&] {
        std::vector<ExportPreset> presets;
        presets.reserve(document->size());
        for (const auto& element : *document) presets.push_back(ExportPreset::fromJson(element, hdrDefault));
        return presets;
    });
}

}  // namespace

std::vector<ExportPreset> ExportPreset::makeBuiltIns(bool exportHDR) {
    std::vector<ExportPreset> presets;
    for (const BuiltInRow& row : kBuiltIns) {
        ExportSettings s;
        s.format = row.format;
        s.quality = row.quality;
        s.longEdge = row.longEdge;
        s.includeMetadata = row.includeMetadata;
        s.removeLocation = row.removeLocation;
        s.exportHDR = exportHDR;
        // The name goes into the settings as well as the preset, because isSelected() matches a
        // preset through the settings' presetName.
        s.presetName = std::string(row.name);
        presets.push_back({builtInID(row), std::string(row.name), std::move(s)});
    }
    return presets;
}

const std::vector<ExportPreset>& ExportPreset::builtIns(const UserDefaults& defaults) {
    // Initialisation of a local static is thread-safe, and the returned reference stays valid
    // while the program runs.
    static const std::vector<ExportPreset> presets = makeBuiltIns(ExportSettings::hdrDefault(defaults));
    return presets;
}

bool ExportPreset::isBuiltInID(const Uuid& id) {
    for (const BuiltInRow& row : kBuiltIns)
        if (builtInID(row) == id) return true;
    return false;
}

std::vector<ExportPreset> ExportPreset::loadSaved(const UserDefaults& defaults) {
    // A stored empty array decodes to an empty list and is returned as such, so a user who deleted
    // every saved preset does not get the built-ins back here.
    if (const auto data = defaults.getData(kDefaultsKey)) {
        if (auto presets = decodeList(*data, ExportSettings::hdrDefault(defaults))) return *std::move(presets);
    }
    return builtIns(defaults);
}

bool ExportPreset::saveAll(UserDefaults& defaults, const std::vector<ExportPreset>& presets) {
    std::string encoded;
    // The whole list is encoded into a local string before the defaults are touched, so a preset
    // that fails halfway leaves no partial list behind.
    try {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ExportPreset& p : presets) list.push_back(p.toJson());
        encoded = encodeJson(list);
    } catch (const JsonEncodingError&) {
        return false;  // the stored list stays as it was
    }
    // What is stored now and does not decode is what the user would lose: keep it aside.
    std::optional<DefaultsData> unreadable = defaults.getData(kDefaultsKey);
    // Only whether the list decodes matters here; the decoded presets are dropped, so the HDR
    // default passed has no effect on what is stored. A readable list clears `unreadable`, leaving
    // nothing to put aside.
    if (unreadable && decodeList(*unreadable, false)) unreadable.reset();
    setDataKeepingUnreadable(defaults, kDefaultsKey, DefaultsData(encoded.begin(), encoded.end()), unreadable);
    return true;
}

nlohmann::ordered_json ExportPreset::toJson() const {
    return encodingRecord(kRecord, [&] {
        // ordered_json keeps insertion order, so the members are written as id, name, settings.
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["id"] = id.text();
        j["name"] = name;
        j["settings"] = settings.toJson();
        return j;
    });
}

ExportPreset ExportPreset::fromJson(const nlohmann::json& j, bool hdrDefault) {
    return decodingRecord(kRecord, [&] {
        ExportPreset p;
        p.id = requiredUuid(j, "id");
        p.name = requiredString(j, "name");
        p.settings = ExportSettings::fromJson(requiredObject(j, "settings"), hdrDefault);
        return p;
    });
}

}  // namespace quorvel
