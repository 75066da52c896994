#pragma once
// A named ExportSettings. Four presets are built in (ids A1000000-0000-0000-0000-00000000000n);
// the user's saved presets are kept as one JSON array under the user default "export.presets".
//
// A stored list that does not decode counts as no saved presets (loadSaved() gives the
// built-ins), and is never destroyed by the next write over it: saveAll() first copies its
// bytes to "export.presets.unreadable".
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "export/ExportSettings.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

struct ExportPreset {
    static constexpr std::string_view kDefaultsKey = "export.presets";
    static constexpr std::string_view kUnreadableKey = "export.presets.unreadable";

    Uuid id;
    std::string name;
    ExportSettings settings;

    bool operator==(const ExportPreset&) const = default;

    // The four built-ins, in the sheet's order, built once per process on the first call from
    // the HDR default read at that moment; later calls return that list whatever `defaults`
    // holds then (a change of the HDR defaults reaches the built-ins at the next launch).
    static const std::vector<ExportPreset>& builtIns(const UserDefaults& defaults);
    // The list builtIns() keeps, for a given HDR default.
    static std::vector<ExportPreset> makeBuiltIns(bool exportHDR);
    // True for the id of a built-in preset.
    static bool isBuiltInID(const Uuid& id);

    // The stored list in stored order; builtIns(defaults) when nothing is stored or any element
    // does not decode.
    static std::vector<ExportPreset> loadSaved(const UserDefaults& defaults);
    // Stores the list under "export.presets" (an unreadable stored list is kept aside first).
    // An encoding failure stores nothing and returns false.
    static bool saveAll(UserDefaults& defaults, const std::vector<ExportPreset>& presets);

    // {"id": upper-case UUID, "name", "settings"}. Throws JsonEncodingError.
    nlohmann::ordered_json toJson() const;
    // Strict: "id" (a UUID text in any case), "name" and "settings" (an object) must all be
    // present and valid; the settings decode as ExportSettings::fromJson does. Throws
    // JsonDecodingError.
    static ExportPreset fromJson(const nlohmann::json& j, bool hdrDefault);
};

}  // namespace quorvel
