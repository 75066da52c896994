/*
 * Turns a one-time reading of the app model into the photo context menu's list of entries. `read`
 * copies what the menu depends on into a plain state, and the constructor takes that state over
 * and fills the item list from it. The getters and submenu builders then answer from that copy or
 * from fixed choices. Once `read` returns, nothing here asks the app model again, so titles and
 * enabled states stay as they were even if the selection or clipboard changes meanwhile.
 */
#include "views/library/ContextMenuModel.hpp"

#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "views/library/ColorLabelTitle.hpp"

namespace quorvel {

namespace {

// Zero and one target both give `single`. The caller supplies the spaces around the number: 3 with
// "AI Cull " and " Selected" gives "AI Cull 3 Selected".
std::string counted(std::size_t targets, std::string_view single, std::string_view before, std::string_view after) {
    if (targets < 2) return std::string(single);
    return std::string(before) + std::to_string(targets) + std::string(after);
}

}  // namespace

ContextMenuState ContextMenuState::read(AppModel& model, const Uuid& photoID) {
    ContextMenuState state;
    state.targetCount = model.targetIDs().size();
    state.photoID = photoID;
    // Concerns only the photo passed in, whereas the count above covers the model's whole target
    // list.
    state.originalMissing = model.catalog().missingIDs().contains(photoID);
    state.cullRunning = model.cullProgress().has_value();
    state.hasClipboard = model.clipboard().has_value();
    state.source = model.source();
    for (const PhotoCollection& collection : model.catalog().collections())
        state.collections.push_back({collection.id.text(), collection.name});
    state.presets = model.presets().presets();
    return state;
}

// Makes one `add` call per enumerator, in the enum's order, because `item` uses the enum value as
// an index into `items_`; a skipped or moved call would make it return another entry's row.
// Entries that don't apply are therefore added too, with `shown` false.
ContextMenuModel::ContextMenuModel(ContextMenuState state) : state_(std::move(state)) {
    using Kind = ContextMenuItem::Kind;
    using E = ContextMenuEntry;
    const std::size_t n = state_.targetCount;
    // The returned reference holds only until the next `add`, which may reallocate the vector, so
    // a state flag is set in the same statement as its call.
    auto add = [this](E entry, Kind kind, std::string key, std::string title) -> ContextMenuItem& {
        items_.push_back({.entry = entry, .kind = kind, .key = std::move(key), .title = std::move(title)});
        return items_.back();
    };
    add(E::edit, Kind::button, "openInEditor", "Edit");
    add(E::relinkOriginal, Kind::button, "relink", "Relink Missing Original…").shown = state_.originalMissing;
    add(E::divider1, Kind::divider, "divider", "");
    add(E::film, Kind::submenu, "film", "Film");
    add(E::preset, Kind::submenu, "preset", "Preset");
    add(E::autoFilm, Kind::button, "autoFilm", "Auto Film");
    // With no targets the title still reads "AI Cull Photo", but the entry is disabled.
    add(E::aiCull, Kind::button, "aiCullSelected", aiCullTitle(n)).enabled = n > 0 && !state_.cullRunning;
    add(E::divider2, Kind::divider, "divider", "");
    add(E::copySettings, Kind::button, "copySettings", "Copy Settings…");
    add(E::pasteSettings, Kind::button, "pasteSettings", pasteSettingsTitle(n)).enabled = state_.hasClipboard;
    add(E::syncSettings, Kind::button, "syncSettings", "Sync Settings…").enabled = n >= 2;
    add(E::createVirtualCopy, Kind::button, "virtualCopy", "Create Virtual Copy");
    add(E::resetEdits, Kind::button, "resetEdits", resetEditsTitle(n));
    add(E::divider3, Kind::divider, "divider", "");
    add(E::rating, Kind::submenu, "rating", "Rating");
    add(E::flag, Kind::submenu, "flag", "Flag");
    add(E::colorLabel, Kind::submenu, "colorLabel", "Color Label");
    add(E::addToCollection, Kind::submenu, "addToCollection", "Add to Collection");
    // `sourceCollection` reads `state_`, which is already initialised when the constructor body
    // runs.
    add(E::removeFromCollection, Kind::button, "removeFromCollection", "Remove from Collection").shown =
        sourceCollection().has_value();
    add(E::divider4, Kind::divider, "divider", "");
    add(E::copyFilmCardLink, Kind::button, "filmLink", "Copy Film Card Link");
    add(E::exportPhotos, Kind::button, "export", "Export…");
    add(E::showOriginal, Kind::button, "reveal", "Show Original in File Manager");
    add(E::removeFromLibrary, Kind::button, "remove", "Remove from Library…").destructive = true;
}

std::optional<Uuid> ContextMenuModel::sourceCollection() const {
    if (state_.source.kind() != LibrarySource::Kind::collection) return std::nullopt;
    return state_.source.id();
}

std::vector<PhotoMenuEntry> ContextMenuModel::filmEntries() { return filmMenuEntries(); }

std::vector<PhotoMenuSection> ContextMenuModel::presetSections() const {
    return presetMenuSections(state_.presets, EmptyUserPresets::shownInert);
}

std::vector<std::string> ContextMenuModel::ratingTitles() {
    std::vector<std::string> titles{"None"};
    std::string stars;
    // `+=` returns the grown string and `push_back` copies it, so index n holds n stars and a
    // row's index equals its rating.
    for (int n = 1; n <= 5; ++n) titles.push_back(stars += "\u2605");
    return titles;
}

std::vector<std::string> ContextMenuModel::flagTitles() { return {"Unflagged", "Pick", "Reject"}; }

std::vector<std::string> ContextMenuModel::labelTitles() {
    std::vector<std::string> titles;
    for (ColorLabel label : allColorLabels()) titles.emplace_back(colorLabelTitle(label));
    return titles;
}

std::string ContextMenuModel::aiCullTitle(std::size_t targets) {
    return counted(targets, "AI Cull Photo", "AI Cull ", " Selected");
}

std::string ContextMenuModel::pasteSettingsTitle(std::size_t targets) {
    return counted(targets, "Paste Settings", "Paste Settings to ", " Photos");
}

std::string ContextMenuModel::resetEditsTitle(std::size_t targets) {
    return counted(targets, "Reset Edits", "Reset Edits on ", " Photos");
}

}  // namespace quorvel
