#include "views/library/PhotoMenus.hpp"

#include "model/ProfessionalPreset.hpp"

namespace quorvel {

std::vector<PhotoMenuEntry> filmMenuEntries() {
    std::vector<PhotoMenuEntry> entries;
    for (PhotoLook look : currentFilms()) {
        if (look == PhotoLook::auto_) continue;
        entries.push_back({std::string(rawValue(look)), std::string(displayName(look))});
    }
    return entries;
}

std::vector<PhotoMenuSection> presetMenuSections(const std::vector<UserPreset>& presets, EmptyUserPresets empty) {
    std::vector<PhotoMenuSection> sections;
    PhotoMenuSection builtIn{.kind = PhotoMenuSection::Kind::builtIn, .header = "Quorvel Collection", .entries = {}};
    for (const ProfessionalPreset& preset : ProfessionalPreset::all()) builtIn.entries.push_back({preset.id, preset.name});
    sections.push_back(std::move(builtIn));
    PhotoMenuSection user{.kind = PhotoMenuSection::Kind::user, .header = "Your Presets", .entries = {}};
    for (const UserPreset& preset : presets) user.entries.push_back({preset.id.text(), preset.name});
    if (user.entries.empty()) {
        if (empty == EmptyUserPresets::leftOut) return sections;
        user.entries.push_back({"", "No user presets yet", false});
    }
    sections.push_back(std::move(user));
    return sections;
}

}  // namespace quorvel
