// Model commands of AppModel that menus, shortcuts, toolbar buttons and opened links call:
// film links, virtual copies, zoom steps, the before/after and clipping switches, the canvas
// tool, the heal brush size, snapshots, choosing files to import and starting AI Cull.
#include <algorithm>
#include <array>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "appmodel/FilePanels.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "model/FilmLink.hpp"
#include "model/PresetStore.hpp"
#include "model/UserPreset.hpp"

namespace quorvel {

namespace {

// Must stay in ascending order, since zoomIn takes the first level above the current scale, and
// must end at kMaxZoom.
constexpr std::array<double, 7> kZoomLevels = {1, 1.5, 2, 3, 4, 6, 8};
constexpr double kMaxZoom = 8;
constexpr double kMinHealRadius = 0.5;
constexpr double kMaxHealRadius = 20;
constexpr std::size_t kFilmCardMaxLength = 400;

}  // namespace

void AppModel::handleOpenURL(const std::string& url) {
    const auto preset = FilmLink::preset(url);
    if (!preset) {
        setMessage("That link is not a valid Quorvel Film Card.");
        return;
    }
    // The store may rename it to stay unique; the messages name the link's own name.
    presets_->importPresets({*preset});
    // The preset is stored in either case. The photo is looked up as well because applyPreset does
    // nothing without one, and the message would then claim an edit that never happened.
    if (activeID_ && findPhoto(*catalog_, *activeID_)) {
        applyPreset(*preset);
        setMessage("Imported and applied \u201C" + preset->name + "\u201D");
    } else {
        setMessage("Saved Film Card \u201C" + preset->name + "\u201D to Presets");
    }
}

void AppModel::createVirtualCopy() {
    if (!activeID_) return;
    const auto copy = catalog_->createVirtualCopy(*activeID_);
    if (!copy) return;
    // A copy made while a collection is shown joins that collection too, before it becomes the
    // selected and active photo.
    if (source_.kind() == LibrarySource::Kind::collection) catalog_->addPhotosToCollection({copy->id}, source_.id());
    setSelection({copy->id});
    setActiveID(copy->id);
    setMessage("Created " + copy->copyName.value_or("Virtual Copy"));
}

void AppModel::zoomToFit() {
    // Fit and actual size both store scale 1 and no pan; only this flag tells them apart.
    editState_->setZoomToFit(true);
    editState_->setZoomScale(1);
    editState_->setPanOffset({0, 0});
}

void AppModel::zoomToActualSize() {
    editState_->setZoomToFit(false);
    editState_->setZoomScale(1);
    editState_->setPanOffset({0, 0});
}

void AppModel::zoomIn() {
    // From fit, the first step always goes to actual size, whatever scale is stored.
    if (editState_->zoomToFit()) {
        zoomToActualSize();
        return;
    }
    const double scale = editState_->zoomScale();
    // The margin of 0.05 avoids a step too small to notice: from 1.47 the next level is 2, not
    // 1.5. From 7.95 up no level is left, and the fallback is capped at 8.
    const auto level = std::find_if(kZoomLevels.begin(), kZoomLevels.end(), [scale](double l) { return scale + 0.05 < l; });
    editState_->setZoomScale(level != kZoomLevels.end() ? *level : std::min(1.25 * scale, kMaxZoom));
}

void AppModel::cycleBeforeAfter() {
    // A held "before" view is released first, so that it does not carry over into the next mode.
    editState_->setHoldBefore(false);
    switch (editState_->beforeAfterMode()) {
    case BeforeAfterMode::off: editState_->setBeforeAfterMode(BeforeAfterMode::toggle); break;
    case BeforeAfterMode::toggle: editState_->setBeforeAfterMode(BeforeAfterMode::split); break;
    case BeforeAfterMode::split: editState_->setBeforeAfterMode(BeforeAfterMode::sideBySide); break;
    case BeforeAfterMode::sideBySide: editState_->setBeforeAfterMode(BeforeAfterMode::off); break;
    }
}

void AppModel::toggleClippingWarnings() {
    HistogramClipping clipping = histogramState_->clipping();
    // Both warnings turn on only when both are off. With just the shadows on, the first call turns
    // everything off and the second turns both on.
    const bool on = !(clipping.shadows || clipping.highlights);
    clipping.shadows = on;
    histogramState_->setClipping(clipping);
    clipping.highlights = on;
    histogramState_->setClipping(clipping);
}

void AppModel::toggleCanvasTool(ActiveEditCanvasTool tool) {
    // Choosing the tool that is already active puts it away.
    editState_->setCanvasTool(editState_->canvasTool() == tool ? ActiveEditCanvasTool::none : tool);
}

void AppModel::adjustHealRadius(double delta) {
    // Small deltas come from trackpad gestures, in hundredths of the brush steps.
    if (std::abs(delta) < 0.2) delta *= 100;
    // A delta of 0.03 counts as 3, so a radius of 18 ends at the limit of 20 instead of 21. A
    // delta of exactly 0.2 is not scaled.
    editState_->setHealRadius(std::clamp(editState_->healRadius() + delta, kMinHealRadius, kMaxHealRadius));
}

void AppModel::saveSnapshot(const std::string& name) {
    if (!activeID_) return;
    const auto snapshot = catalog_->createSnapshot(name, *activeID_);
    if (!snapshot) return;
    // The message shows the name the catalog returned with the snapshot, not the one passed in.
    setMessage("Saved snapshot \u201C" + snapshot->name + "\u201D");
}

std::optional<std::string> AppModel::filmCardURL() const {
    if (!activeID_) return std::nullopt;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return std::nullopt;
    const LookRecipe& recipe = photo->recipe;
    // A stored preset matching the recipe only lends its name; the values in the link come from
    // the photo's recipe. Without a match the look's display name is used.
    const auto matching = presets_->preset(recipe);
    const std::string name = matching ? matching->name : std::string(displayName(recipe.look));
    return FilmLink::url(UserPreset::make(name, recipe), kFilmCardMaxLength);
}

void AppModel::chooseImportFiles() {
    FilePanelRequest request;
    request.prompt = "Review Import";
    request.message = "Choose photos or folders. RAW, DNG, HEIF, JPEG and TIFF are supported.";
    request.choice = FilePanelChoice::filesAndFolders;
    request.multiple = true;
    // The panel may answer after the model is gone, so the callback holds only a weak reference.
    // An empty choice leaves the import source as it was.
    environment_.filePanels->show(std::move(request), [weak = WeakRef(self_)](std::vector<std::filesystem::path> chosen) {
        auto self = weak.lock();
        if (!self || chosen.empty()) return;
        (*self)->setImportSource(ImportSource::files(std::move(chosen)));
    });
}

void AppModel::startAICull(std::optional<std::vector<Uuid>> ids) {
    // Without a list, fewer than two selected photos means the whole visible list, and two or more
    // means the targets. A given list is used as it is, even when empty.
    if (!ids) ids = selection_.size() < 2 ? visibleIDs().ids : targetIDs();
    std::vector<CatalogPhoto> photos;
    photos.reserve(ids->size());
    for (const Uuid& id : *ids)
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id)) photos.push_back(*photo);
    // One run at a time: a call during a run leaves its progress and summary untouched.
    if (cullTask_ || photos.empty()) return;

    setCullSummary(std::nullopt);
    setCullProgress(CullProgress{.done = 0, .total = static_cast<std::int64_t>(photos.size())});
    // The executor has no priorities; the run yields to the loop between photos instead.
    CullTask task;
    // Set before the run is posted, so a second call made before the run begins is already turned
    // away.
    cullTask_ = task;
    // The run works on copies of the photos taken now. The lambda is mutable so that they can be
    // moved on to runAICull rather than copied again.
    environment_.executor->post([weak = WeakRef(self_), photos = std::move(photos), task]() mutable {
        if (auto self = weak.lock()) (*self)->runAICull(std::move(photos), task);
    });
}

void AppModel::cancelAICull() {
    // This only asks the run to stop. cullTask_ stays set here, so startAICull keeps refusing
    // until it has been cleared.
    if (cullTask_) cullTask_->cancel();
}

}  // namespace quorvel
