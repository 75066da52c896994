#pragma once
// The export sheet's preset rules, over its current settings, its saved presets (as
// ExportPreset::loadSaved gave them) and the user defaults. The sheet's logic class calls these;
// nothing about presets is decided in the view.
//
//   auto settings = ExportSettings::load(defaults);
//   auto saved = ExportPreset::loadSaved(defaults);
//   for (const ExportPreset& p : allPresets(saved, defaults)) ... isSelected(settings, p) ...
//   applyPreset(settings, chosen);
//   savePreset(settings, saved, beginSavePreset(settings) /* as edited */, defaults);
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportPreset.hpp"
#include "export/ExportSettings.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

// The built-ins in their order, then the saved presets in stored order, leaving out every saved
// preset whose id or name (exact comparison) equals a built-in's.
std::vector<ExportPreset> allPresets(const std::vector<ExportPreset>& savedPresets, const UserDefaults& defaults);

// True when the settings' presetName is present and equals the preset's name exactly.
bool isSelected(const ExportSettings& settings, const ExportPreset& preset);

// The preset's settings replace the current ones as a whole, except that a preset without a
// folder keeps the current folder; presetName becomes the preset's name.
void applyPreset(ExportSettings& settings, const ExportPreset& preset);

// The text the save dialog's name field starts with: the current presetName, or "".
std::string beginSavePreset(const ExportSettings& settings);

// Saves the current settings under `enteredName` trimmed of white space and line breaks (a
// blank name does nothing and returns false): a new preset with a fresh id and presetName set
// to the name is appended to the saved presets, after dropping built-ins and any preset of the
// same name; the list is stored and `savedPresets` reloaded, and the current presetName becomes
// the name. When the list cannot be encoded nothing is stored or changed and it returns false.
bool savePreset(ExportSettings& settings, std::vector<ExportPreset>& savedPresets, std::string_view enteredName,
                UserDefaults& defaults);

// Removes the preset (by id) from the stored list, which keeps no built-ins, stores it and
// reloads `savedPresets`; a current presetName equal to the preset's name becomes absent. A
// built-in cannot be deleted: nothing happens and it returns false, as when the list cannot be
// encoded.
bool deletePreset(ExportSettings& settings, std::vector<ExportPreset>& savedPresets, const ExportPreset& preset,
                  UserDefaults& defaults);

}  // namespace quorvel
