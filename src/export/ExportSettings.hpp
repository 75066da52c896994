#pragma once
// The complete description of one export run: output format, quality, size, file naming,
// metadata handling, destination folder and the preset the settings came from. The export
// sheet edits one value; the exporter reads it for every photo of the run. The settings of the
// last started export are kept in the user default "export.settings".
//
// Stored JSON: an object with the keys below in field order, compact; "folderPath" and
// "presetName" left out when absent. Decoding takes a missing (or null) key as its default,
// ignores unknown keys, and fails the whole record on a present key of the wrong JSON type, an
// integer field holding a fraction or an unknown raw value. Numbers are never clamped here:
// a stored quality of 500 reads as 500 (the encoder of the image clamps it).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/RawValueTable.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

struct ExportSettings {
    // Output kind. jpeg: developed, 8 bits, sRGB. heif: developed, 8 bits, Display P3.
    // tiff16: developed, 16 bits, Display P3. original: a byte-for-byte copy of the original.
    enum class Format { jpeg, heif, tiff16, original };
    // File-name rule: the original's stem; customName + "-" + three-digit position;
    // capture day "yyyy-MM-dd" + "-" + three-digit position.
    enum class Naming { original, custom, date };

    static constexpr std::string_view kDefaultsKey = "export.settings";
    // Only read here; nothing in the program writes "exportHDR".
    static constexpr std::string_view kHDRKey = "exportHDR";
    // The settings window's switch for HEIF gain maps.
    static constexpr std::string_view kAdaptiveHDRKey = "export.adaptiveHDR";

    Format format = Format::jpeg;
    double quality = 90;        // 0 to 100; the image encoder uses quality / 100
    std::int64_t longEdge = 0;  // pixels of the longer side; 0 is full size
    Naming naming = Naming::original;
    std::string customName = "Quorvel";
    bool includeMetadata = true;
    bool removeLocation = true;  // only meaningful while includeMetadata is on
    bool revealWhenDone = true;
    std::optional<std::string> folderPath;
    // Kept and stored, although this system writes no gain maps.
    bool exportHDR = false;
    std::optional<std::string> presetName;

    bool operator==(const ExportSettings&) const = default;

    // True when "exportHDR" is true, else the value of "export.adaptiveHDR"; missing reads false.
    static bool hdrDefault(const UserDefaults& defaults);
    // The defaults above with exportHDR from hdrDefault(), read now.
    static ExportSettings init(const UserDefaults& defaults);
    // The stored settings; init(defaults) when nothing is stored or it does not decode.
    static ExportSettings load(const UserDefaults& defaults);
    // Stores the settings under "export.settings"; an encoding failure stores nothing (the
    // previous value stays) and is not reported.
    static void save(UserDefaults& defaults, const ExportSettings& settings);

    // Keys in field order, optional ones left out. Throws JsonEncodingError for a non-finite
    // quality or a text that is not UTF-8.
    nlohmann::ordered_json toJson() const;
    // Throws JsonDecodingError as described above; a missing "exportHDR" takes `hdrDefault`.
    static ExportSettings fromJson(const nlohmann::json& j, bool hdrDefault);
};

namespace detail {
struct ExportFormatRow {
    ExportSettings::Format format;
    std::string_view raw;
    std::string_view title;
    std::string_view extension;  // empty: the original's own extension
};
inline constexpr ExportFormatRow kExportFormatRows[] = {
    {ExportSettings::Format::jpeg, "jpeg", "JPEG (sRGB)", "jpg"},
    {ExportSettings::Format::heif, "heif", "HEIF (Display P3)", "heic"},
    {ExportSettings::Format::tiff16, "tiff16", "TIFF (16-bit)", "tiff"},
    {ExportSettings::Format::original, "original", "Original file", ""},
};
inline constexpr auto kExportFormatRaw = RawValueTable<ExportSettings::Format, 4>::fromRows(
    kExportFormatRows, &ExportFormatRow::format, &ExportFormatRow::raw);

struct ExportNamingRow {
    ExportSettings::Naming naming;
    std::string_view raw;
    std::string_view title;
};
inline constexpr ExportNamingRow kExportNamingRows[] = {
    {ExportSettings::Naming::original, "original", "Original name"},
    {ExportSettings::Naming::custom, "custom", "Custom name + number"},
    {ExportSettings::Naming::date, "date", "Date + number"},
};
inline constexpr auto kExportNamingRaw = RawValueTable<ExportSettings::Naming, 3>::fromRows(
    kExportNamingRows, &ExportNamingRow::naming, &ExportNamingRow::raw);

constexpr const ExportFormatRow& exportFormatRow(ExportSettings::Format f) {
    for (const auto& row : kExportFormatRows)
        if (row.format == f) return row;
    return kExportFormatRows[0];
}
constexpr const ExportNamingRow& exportNamingRow(ExportSettings::Naming n) {
    for (const auto& row : kExportNamingRows)
        if (row.naming == n) return row;
    return kExportNamingRows[0];
}
}  // namespace detail

constexpr std::string_view rawValue(ExportSettings::Format f) { return detail::kExportFormatRaw.rawValue(f); }
constexpr std::optional<ExportSettings::Format> exportFormatFromRaw(std::string_view raw) {
    return detail::kExportFormatRaw.fromRaw(raw);
}
// Every format in the sheet's order.
constexpr std::span<const ExportSettings::Format> allExportFormats() { return detail::kExportFormatRaw.cases(); }
constexpr std::string_view title(ExportSettings::Format f) { return detail::exportFormatRow(f).title; }
// "jpg", "heic", "tiff"; empty for `original`, whose files keep the original's extension.
constexpr std::string_view fileExtension(ExportSettings::Format f) { return detail::exportFormatRow(f).extension; }

constexpr std::string_view rawValue(ExportSettings::Naming n) { return detail::kExportNamingRaw.rawValue(n); }
constexpr std::optional<ExportSettings::Naming> exportNamingFromRaw(std::string_view raw) {
    return detail::kExportNamingRaw.fromRaw(raw);
}
constexpr std::span<const ExportSettings::Naming> allExportNamings() { return detail::kExportNamingRaw.cases(); }
constexpr std::string_view title(ExportSettings::Naming n) { return detail::exportNamingRow(n).title; }

}  // namespace quorvel
