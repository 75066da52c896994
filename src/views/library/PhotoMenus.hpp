#pragma once
// The photo menus' shared lists: the Film entries and the Preset sections, one list for the
// batch bar, the photo context menu and the info panel. The one difference between them is
// the empty "Your Presets" section: the batch bar leaves it out, the others keep it with the
// inert entry "No user presets yet".
#include <QVariantList>
#include <string>
#include <vector>

#include "model/PhotoLook.hpp"
#include "model/UserPreset.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

struct PhotoMenuEntry {
    std::string id;  // a look's raw value, a built-in preset's id, a user preset's UUID text
    std::string title;
    bool enabled = true;
    bool operator==(const PhotoMenuEntry&) const = default;
};

struct PhotoMenuSection {
    enum class Kind { builtIn, user };
    Kind kind = Kind::builtIn;
    std::string header;
    std::vector<PhotoMenuEntry> entries;
    bool operator==(const PhotoMenuSection&) const = default;
};

enum class EmptyUserPresets { leftOut, shownInert };

// The current films in their order without the automatic look, titled by displayName.
std::vector<PhotoMenuEntry> filmMenuEntries();
// "Quorvel Collection" with the built-in presets in list order, then "Your Presets" with the
// user's presets in list order (empty: as `empty` says).
std::vector<PhotoMenuSection> presetMenuSections(const std::vector<UserPreset>& presets, EmptyUserPresets empty);
// Entries as the QML menus take them: {id, title} each.
QVariantList menuEntryItems(const std::vector<PhotoMenuEntry>& entries);
// The sections as the QML menus take them: {kind: "header", title}, {kind: "entry", id, title,
// user, enabled}, with {kind: "separator"} between sections.
QVariantList presetMenuItems(const std::vector<PhotoMenuSection>& sections);
// Applies a chosen Preset entry to `targets`: a built-in preset by its id, a user preset by its
// UUID text. An id that names no preset (one deleted while the menu showed) changes nothing.
void applyPresetEntry(AppModel& model, const std::string& id, bool user, const std::vector<Uuid>& targets);

}  // namespace quorvel
