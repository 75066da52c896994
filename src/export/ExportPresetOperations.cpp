/*
 * Merges built-in and saved presets for display, and applies, saves or deletes a preset. Saving
 * and deleting both edit a filtered copy of the list, store it, and only then reload the caller's
 * list and touch its settings, so a failed store leaves both unchanged. Settings refer to their
 * preset by name, while deletion finds it by id.
 */
#include "export/ExportPresetOperations.hpp"

#include <algorithm>
#include <utility>

#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// The saved presets that may be stored: never a built-in.
std::vector<ExportPreset> withoutBuiltIns(const std::vector<ExportPreset>& presets) {
    // loadSaved() returns the built-ins when nothing readable is stored, so the caller's list can
    // contain them; unfiltered, the first save would write them into the user's own list.
    std::vector<ExportPreset> kept;
    for (const ExportPreset& p : presets)
        if (!ExportPreset::isBuiltInID(p.id)) kept.push_back(p);
    return kept;
}

}  // namespace

std::vector<ExportPreset> allPresets(const std::vector<ExportPreset>& savedPresets, const UserDefaults& defaults) {
    const std::vector<ExportPreset>& builtIns = ExportPreset::builtIns(defaults);
    std::vector<ExportPreset> all = builtIns;
    for (const ExportPreset& p : savedPresets) {
        const bool shadowed = std::any_of(builtIns.begin(), builtIns.end(), [&](const ExportPreset& b) {
            return b.id == p.id || b.name == p.name;
        });
        if (!shadowed) all.push_back(p);
    }
    return all;
}

bool isSelected(const ExportSettings& settings, const ExportPreset& preset) {
    return settings.presetName && *settings.presetName == preset.name;
}

void applyPreset(ExportSettings& settings, const ExportPreset& preset) {
    // Taken out first because the assignment below replaces the whole settings, folder included.
    std::optional<std::string> folder = std::move(settings.folderPath);
    settings = preset.settings;
    if (!settings.folderPath) settings.folderPath = std::move(folder);
    settings.presetName = preset.name;
}

std::string beginSavePreset(const ExportSettings& settings) { return settings.presetName.value_or(""); }

bool savePreset(ExportSettings& settings, std::vector<ExportPreset>& savedPresets, std::string_view enteredName,
                UserDefaults& defaults) {
    const std::string name = trimmedWhitespaceAndNewlines(enteredName);
    if (name.empty()) return false;
    ExportPreset preset{Uuid::random(), name, settings};
    // The copied settings still carry the name of the previously chosen preset, if any.
    preset.settings.presetName = name;

    std::vector<ExportPreset> stored = withoutBuiltIns(savedPresets);
    // The match is exact after trimming: entering " Web " replaces "Web" but leaves "web" alone.
    // The replacement goes to the end of the list under a new id.
    std::erase_if(stored, [&](const ExportPreset& p) { return p.name == name; });
    stored.push_back(std::move(preset));
    // Unencodable settings (a non-finite quality) name no preset that exists.
    if (!ExportPreset::saveAll(defaults, stored)) return false;
    savedPresets = ExportPreset::loadSaved(defaults);
    settings.presetName = name;
    return true;
}

bool deletePreset(ExportSettings& settings, std::vector<ExportPreset>& savedPresets, const ExportPreset& preset,
                  UserDefaults& defaults) {
    if (ExportPreset::isBuiltInID(preset.id)) return false;
    std::vector<ExportPreset> stored = withoutBuiltIns(savedPresets);
    std::erase_if(stored, [&](const ExportPreset& p) { return p.id == preset.id; });
    if (!ExportPreset::saveAll(defaults, stored)) return false;
    // Deleting the last saved preset stores an empty array, which reloads as an empty list.
    savedPresets = ExportPreset::loadSaved(defaults);
    if (settings.presetName && *settings.presetName == preset.name) settings.presetName.reset();
    return true;
}

}  // namespace quorvel
