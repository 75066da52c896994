// Library housekeeping of AppModel: keywords, removal, snapshots, taking over a finished
// import, the develop tools' order, relinking originals that moved, and saving, exporting
// and importing user presets. Only the snapshot restore is undoable.
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>
#include <variant>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "import/ImportMessages.hpp"
#include "model/PresetStore.hpp"
#include "model/PresetTransfer.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel {

namespace {

std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::unordered_set<Uuid> asSet(const std::vector<Uuid>& ids) { return {ids.begin(), ids.end()}; }

namespace fs = std::filesystem;

// Preset files hold a few kilobytes per preset; anything far larger is not one, and reading
// it whole could take the machine's memory.
constexpr std::uintmax_t kMaxPresetFileSize = 16 * 1024 * 1024;

// The location as the catalog stores it: absolute, normalized, no trailing slash.
std::string storedLocation(const fs::path& path) {
    std::error_code ec;
    fs::path result = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) result = path;
    result = result.lexically_normal();
    if (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
    return result.string();
}

// The presets of one chosen file, or the sentence saying why there are none.
std::variant<std::vector<UserPreset>, std::string> readPresetFile(const fs::path& file) {
    using PresetTransfer::TransferError;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxPresetFileSize)
        return std::string(TransferError::sentence(TransferError::Kind::notAPresetFile));
    auto bytes = readFile(file);
    if (!bytes) return bytes.error().message();
    try {
        return PresetTransfer::importPresets(*bytes);
    } catch (const TransferError& error) {
        return std::string(TransferError::sentence(error.kind()));
    }
}

std::vector<std::string> presetFileExtensions() { return {std::string(PresetTransfer::kFileExtension)}; }

}  // namespace

void AppModel::addKeyword(const std::string& keyword) {
    const std::string text = trimmed(keyword);
    if (text.empty()) return;
    catalog_->addKeyword(asSet(targetIDs()), text);
}

void AppModel::removeFromLibrary(bool moveOriginalsToTrash) {
    const std::unordered_set<Uuid> removed = asSet(targetIDs());
    catalog_->removePhotos(removed, moveOriginalsToTrash);
    PhotoIDSet kept;
    for (const Uuid& id : selection_)
        if (!removed.contains(id)) kept.insert(id);
    setSelection(std::move(kept));
    // A removed active photo that was shown has gone to its neighbour with the list; one that
    // was not shown gives way to the first visible photo.
    if (activeID_ && removed.contains(*activeID_)) {
        const VisibleIDs& visible = visibleIDs();
        setActiveID(visible.ids.empty() ? std::nullopt : std::optional<Uuid>(visible.ids.front()));
    }
}

void AppModel::restoreSnapshot(const Uuid& snapshotID) {
    if (!activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return;
    const auto snapshot = std::find_if(photo->snapshots.begin(), photo->snapshots.end(),
                                       [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    if (snapshot == photo->snapshots.end()) return;
    const std::string name = snapshot->name;
    if (!(snapshot->recipe == photo->recipe)) {
        const Uuid id = *activeID_;
        const LookRecipe current = photo->recipe;
        catalog_->restoreSnapshot(snapshotID, id);
        // Recorded only when the catalog took the recipe (it refuses one it could not save).
        const CatalogPhoto* after = findPhoto(*catalog_, id);
        if (after && !(after->recipe == current)) {
            pushUndo(UndoChange{.values = UndoChange::Recipes{{id, current}}});
            thumbnails_->enqueue({id});
        }
    }
    setMessage("Restored \u201C" + name + "\u201D");
}

void AppModel::deleteSnapshot(const Uuid& snapshotID) {
    if (!activeID_ || !catalog_->index().contains(*activeID_)) return;
    catalog_->updatePhoto(*activeID_, [&snapshotID](CatalogPhoto& photo) {
        std::erase_if(photo.snapshots, [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    });
}

void AppModel::didImport(const std::vector<Uuid>& ids) {
    if (ids.empty()) return;
    setSource(LibrarySource::lastImport());
    setSelection({});
    setActiveID(ids.front());
    setWorkspace(Workspace::library);
    // A RAW photo's import thumbnail is the camera's preview or a plain draft decode: it is
    // the grid's placeholder until the photo rendered with its recipe replaces it, edited or
    // not. A processed photo's import thumbnail already is its unedited rendering.
    std::vector<Uuid> rendered;
    for (const Uuid& id : ids)
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id);
            photo && (isEditedRecipe(photo->recipe) || photo->format != CaptureFormat::processed))
            rendered.push_back(id);
    thumbnails_->enqueue(rendered);
    setMessage(importedPhotosMessage(static_cast<int>(ids.size())));
}

void AppModel::moveTool(EditTool tool, std::int64_t offset) {
    std::vector<std::size_t> docked;  // positions in the full order
    for (std::size_t i = 0; i < toolOrder_.size(); ++i)
        if (!undocked_.contains(toolOrder_[i])) docked.push_back(i);
    const auto it = std::find_if(docked.begin(), docked.end(), [&](std::size_t i) { return toolOrder_[i] == tool; });
    if (it == docked.end()) return;
    const auto from = static_cast<std::int64_t>(it - docked.begin());
    if (offset < -from || offset >= static_cast<std::int64_t>(docked.size()) - from) return;
    EditToolList order = toolOrder_;
    std::swap(order[docked[static_cast<std::size_t>(from)]], order[docked[static_cast<std::size_t>(from + offset)]]);
    setToolOrder(std::move(order));
}

void AppModel::resetToolOrder() { setToolOrder(EditToolList(allEditTools().begin(), allEditTools().end())); }

void AppModel::saveActiveRecipeAsPreset(const std::string& name) {
    if (!activeID_) return;
    if (const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_)) {
        const LookRecipe recipe = photo->recipe;
        presets_->add(name, recipe);
    }
}

void AppModel::relinkPhoto(const Uuid& photoID) {
    const CatalogPhoto* photo = findPhoto(*catalog_, photoID);
    if (!photo) return;
    FilePanelRequest request;
    request.prompt = "Relink";
    request.message = "Locate the original file for " + photo->filename + ".";
    request.choice = FilePanelChoice::files;
    environment_.filePanels->show(std::move(request), [weak = WeakRef(self_), photoID](std::vector<fs::path> chosen) {
        auto self = weak.lock();
        if (!self || chosen.empty()) return;
        AppModel& model = **self;
        const fs::path& file = chosen.front();
        model.catalog_->relinkPhoto(photoID, file);
        // The catalog refuses a location it cannot store (not UTF-8), and the photo may have
        // left the library while the panel was open: neither is reported as relinked.
        const CatalogPhoto* relinked = findPhoto(*model.catalog_, photoID);
        if (!relinked || relinked->path != storedLocation(file)) return;
        model.thumbnails_->enqueue({photoID});
        model.setMessage("Relinked " + fs::path(relinked->path).filename().string());
    });
}

void AppModel::relinkFolder(const std::string& oldFolderPath) {
    FilePanelRequest request;
    request.prompt = "Relink Folder";
    request.message = "Choose the new location for " + lastPathComponent(oldFolderPath) + ".";
    request.choice = FilePanelChoice::folders;
    environment_.filePanels->show(std::move(request), [weak = WeakRef(self_), oldFolderPath](std::vector<fs::path> chosen) {
        auto self = weak.lock();
        if (!self || chosen.empty()) return;
        AppModel& model = **self;
        const int relinked = model.catalog_->relinkMissingPhotos(oldFolderPath, chosen.front());
        if (relinked < 1)
            model.setMessage("No matching originals found in " + lastPathComponent(chosen.front().string()));
        else if (relinked == 1)
            model.setMessage("Relinked 1 photo");
        else
            model.setMessage("Relinked " + std::to_string(relinked) + " photos");
    });
}

void AppModel::exportPresets(const std::vector<UserPreset>& presets) {
    if (presets.empty()) return;
    std::string data;
    try {
        data = PresetTransfer::exportData(presets);
    } catch (const JsonEncodingError&) {
        return;  // a non-finite number in a stored preset: nothing is written
    }
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::save;
    request.proposedName = PresetTransfer::fileName(presets);
    request.allowedExtensions = presetFileExtensions();
    environment_.filePanels->show(std::move(request), [weak = WeakRef(self_), data = std::move(data)](std::vector<fs::path> chosen) {
        auto self = weak.lock();
        if (!self || chosen.empty()) return;
        if (const std::error_code ec = writeFileAtomically(chosen.front(), data)) (*self)->setMessage(ec.message());
    });
}

void AppModel::importPresets() {
    FilePanelRequest request;
    request.choice = FilePanelChoice::files;
    request.multiple = true;
    request.allowedExtensions = presetFileExtensions();
    request.allowedExtensions.emplace_back("json");
    environment_.filePanels->show(std::move(request), [weak = WeakRef(self_)](std::vector<fs::path> chosen) {
        auto self = weak.lock();
        if (!self || chosen.empty()) return;
        AppModel& model = **self;
        std::size_t added = 0;
        for (const fs::path& file : chosen) {
            auto presets = readPresetFile(file);
            if (auto* failure = std::get_if<std::string>(&presets)) {
                model.setMessage(file.filename().string() + ": " + *failure);
                continue;
            }
            added += model.presets_->importPresets(std::get<std::vector<UserPreset>>(std::move(presets)));
        }
        if (added == 1)
            model.setMessage("Added 1 preset");
        else if (added > 1)
            model.setMessage("Added " + std::to_string(added) + " presets");
    });
}

}  // namespace quorvel
