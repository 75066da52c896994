/*
 * Builds the Film and Preset menus as plain structs first and turns them into QML maps in a second
 * step, so the lists themselves can be compared without QML. A choice comes back as the entry's id
 * plus a flag saying whether it is a user preset, and applyPresetEntry looks that id up again at
 * that moment. No state is kept between the calls.
 */
#include "views/library/PhotoMenus.hpp"

#include <QVariantMap>

#include "appmodel/AppModel.hpp"
#include "model/PresetStore.hpp"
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
        // Either way the built-in section is already in place, so the result has one section or
        // two, built-in first.
        if (empty == EmptyUserPresets::leftOut) return sections;
        // Disabled and without an id, this entry only fills the section.
        user.entries.push_back({"", "No user presets yet", false});
    }
    sections.push_back(std::move(user));
    return sections;
}

QVariantList menuEntryItems(const std::vector<PhotoMenuEntry>& entries) {
    QVariantList out;
    for (const PhotoMenuEntry& entry : entries)
        out.push_back(
            QVariantMap{{"id", QString::fromStdString(entry.id)}, {"title", QString::fromStdString(entry.title)}});
    return out;
}

QVariantList presetMenuItems(const std::vector<PhotoMenuSection>& sections) {
    QVariantList out;
    for (const PhotoMenuSection& section : sections) {
        // The list is empty only before the first section, so two sections of one entry each give
        // header, entry, separator, header, entry.
        if (!out.isEmpty()) out.push_back(QVariantMap{{"kind", "separator"}});
        out.push_back(QVariantMap{{"kind", "header"}, {"title", QString::fromStdString(section.header)}});
        for (const PhotoMenuEntry& entry : section.entries)
            out.push_back(QVariantMap{{"kind", "entry"},
                                      {"id", QString::fromStdString(entry.id)},
                                      {"title", QString::fromStdString(entry.title)},
                                      {"user", section.kind == PhotoMenuSection::Kind::user},
                                      {"enabled", entry.enabled}});
    }
    return out;
}

// `user` decides how the id is read: built-in ids are looked up as text, user ids must parse as a
// UUID first. Text that doesn't parse, or a UUID no stored preset has, ends without touching a
// recipe.
void applyPresetEntry(AppModel& model, const std::string& id, bool user, const std::vector<Uuid>& targets) {
    if (targets.empty()) return;
    if (!user) {
        if (const ProfessionalPreset* preset = ProfessionalPreset::preset(id)) model.applyProfessionalPreset(*preset, targets);
        return;
    }
    const auto uuid = Uuid::parse(id);
    if (!uuid) return;
    for (const UserPreset& preset : model.presets().presets()) {
        if (preset.id != *uuid) continue;
        // The callback works on this copy, so it doesn't depend on the model's preset list while
        // recipes are being updated.
        const UserPreset chosen = preset;
        model.updateRecipes(targets, [&chosen](const LookRecipe& recipe) { return recipeApplying(recipe, chosen); });
        return;
    }
}

}  // namespace quorvel
