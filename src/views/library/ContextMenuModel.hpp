#pragma once
// The photo context menu's content as it reads when it opens: its 24 entries in order with
// their titles, shown and enabled states, and the rows of its submenus. Built once per opening
// from the values read then (`ContextMenuState`); the actions read the model again when they
// run (PhotoContextMenuLogic), except "Remove from Collection", which keeps the collection that
// was the source at opening.
//
//   ContextMenuModel menu(ContextMenuState::read(model, photoID));
//   menu.item(ContextMenuEntry::aiCull).title      // "AI Cull 3 Selected"
//   menu.sourceCollection()                        // entry 19's collection, if shown
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appmodel/LibrarySource.hpp"
#include "model/UserPreset.hpp"
#include "platform/base/Uuid.hpp"
#include "views/library/PhotoMenus.hpp"

namespace quorvel {

class AppModel;

// The entries top to bottom; the numbering of the menu's table less one.
enum class ContextMenuEntry {
    edit,
    relinkOriginal,
    divider1,
    film,
    preset,
    autoFilm,
    aiCull,
    divider2,
    copySettings,
    pasteSettings,
    syncSettings,
    createVirtualCopy,
    resetEdits,
    divider3,
    rating,
    flag,
    colorLabel,
    addToCollection,
    removeFromCollection,
    divider4,
    copyFilmCardLink,
    exportPhotos,
    showOriginal,
    removeFromLibrary,
};
inline constexpr std::size_t kContextMenuEntryCount = 24;

struct ContextMenuItem {
    enum class Kind { button, divider, submenu };
    ContextMenuEntry entry = ContextMenuEntry::edit;
    Kind kind = Kind::button;
    // A button's command in the command table ("openInEditor", "aiCullSelected", ...); a
    // submenu's own name; "divider".
    std::string key;
    std::string title;
    // A hidden entry takes no room; dividers always show.
    bool shown = true;
    bool enabled = true;
    // Drawn as a destructive action ("Remove from Library…").
    bool destructive = false;
    bool operator==(const ContextMenuItem&) const = default;
};

// What the menu reads once when it opens.
struct ContextMenuState {
    // N: the count of AppModel::targetIDs.
    std::size_t targetCount = 0;
    Uuid photoID;
    bool originalMissing = false;
    bool cullRunning = false;
    bool hasClipboard = false;
    LibrarySource source;
    // The manual collections in stored order: id and name.
    std::vector<PhotoMenuEntry> collections;
    std::vector<UserPreset> presets;

    static ContextMenuState read(AppModel& model, const Uuid& photoID);
};

class ContextMenuModel {
public:
    explicit ContextMenuModel(ContextMenuState state);

    // All 24 entries in menu order, hidden ones included.
    const std::vector<ContextMenuItem>& items() const { return items_; }
    const ContextMenuItem& item(ContextMenuEntry entry) const { return items_[static_cast<std::size_t>(entry)]; }
    const Uuid& photoID() const { return state_.photoID; }
    // The collection "Remove from Collection" takes its targets out of: the source's collection
    // when the menu opened; nothing when the source was not a collection.
    std::optional<Uuid> sourceCollection() const;

    // Film: the current films without the automatic look. Preset: "Quorvel Collection", then
    // "Your Presets" (with the inert "No user presets yet" when the user has none).
    static std::vector<PhotoMenuEntry> filmEntries();
    std::vector<PhotoMenuSection> presetSections() const;
    // Add to Collection: one entry per manual collection, in stored order (the divider and
    // "New Collection…" follow them in the menu).
    const std::vector<PhotoMenuEntry>& collectionEntries() const { return state_.collections; }
    // Rating 0 ... 5: "None", "★" ... "★★★★★".
    static std::vector<std::string> ratingTitles();
    // "Unflagged", "Pick", "Reject": PhotoFlag none, pick, reject.
    static std::vector<std::string> flagTitles();
    // "None", "Red" ... "Purple": ColorLabel's cases in order.
    static std::vector<std::string> labelTitles();
    static constexpr std::string_view kNewCollectionTitle = "New Collection…";
    // The name "New Collection…" gives the collection it creates.
    static constexpr std::string_view kNewCollectionName = "New Collection";

    // The counted titles: N in plain decimal digits from 2 on, the short form below.
    static std::string aiCullTitle(std::size_t targets);
    static std::string pasteSettingsTitle(std::size_t targets);
    static std::string resetEditsTitle(std::size_t targets);

private:
    ContextMenuState state_;
    std::vector<ContextMenuItem> items_;
};

}  // namespace quorvel
