/*
 * Builds the application's services, listens to their signals and publishes the view state through
 * one QObject. The plain setters go through assign(), which stores the value, recomputes the
 * derived properties and then sends changed(). Service signals arrive through the handlers made in
 * subscribe(), which reach the model only through a weak reference to self_. Construction follows
 * a fixed order because later objects take references to earlier ones; loading and starting wait
 * for launch().
 */
#include "appmodel/AppModel.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "appmodel/FilePanels.hpp"
#include "link/PhoneLinkServer.hpp"
#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "import/ImportOriginals.hpp"
#include "intelligence/SmartTripImport.hpp"
#include "model/PresetStore.hpp"
#include "platform/concurrency/Debouncer.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

namespace {

// Used when the environment makes no render service, so render_ can be dereferenced without a null
// check.
class NoRenderCaches final : public RenderCaches {
public:
    void purgeCaches() override {}
};

// Drops every request, so the phone link handler and other callers can enqueue without asking
// whether a thumbnail queue exists.
class NoThumbnails final : public ThumbnailRequests {
public:
    void enqueue(const std::vector<Uuid>&) override {}
};

// Without panels every panel is cancelled, after show() returned as a real one would.
class CancelledFilePanels final : public FilePanels {
public:
    explicit CancelledFilePanels(MainExecutor& executor) : executor_(executor) {}
    void show(FilePanelRequest, Completion done) override {
        // The completion is moved into the posted action because show() has returned by the time
        // it runs. An empty result stands for the cancelled panel.
        executor_.post([done = std::move(done)] { done({}); });
    }

private:
    MainExecutor& executor_;
};

QString uuidText(const Uuid& id) { return QString::fromStdString(id.text()); }

// Hands its argument back so that the check can sit in the initialiser list. It throws before any
// service is built, and the constructor body can then dereference both pointers unchecked.
const AppModelEnvironment& checked(const AppModelEnvironment& environment) {
    if (!environment.defaults || !environment.executor)
        throw std::invalid_argument("AppModel needs user defaults and an executor");
    return environment;
}

}  // namespace

// self_ does not own the model: the shared pointer owns only a copy of its address. Resetting it
// makes every weak reference expire, which is how handlers learn that the model is gone.
AppModel::AppModel(AppModelEnvironment environment, QObject* parent)
    : QObject(parent), environment_(checked(environment)), self_(std::make_shared<AppModel* const>(this)) {
    UserDefaults& userDefaults = *environment_.defaults;
    TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();

    // 1. The catalog settles its folder from "libraryPath" itself; nothing is loaded yet.
    CatalogServices services;
    services.executor = environment_.executor;
    services.defaults = &userDefaults;
    services.now = environment_.now;
    // Passed on as the environment gave it, possibly null, whereas the device watcher below gets
    // the resolved pool.
    services.taskPool = environment_.taskPool;
    catalog_ = std::make_unique<Catalog>(std::move(services));

    // 2. The render service, its preview-base cache off only when asked.
    const bool cachesPreviewBases = !userDefaults.getBool(kNoPreviewCacheKey).value_or(false);
    if (environment_.makeRender) render_ = environment_.makeRender(cachesPreviewBases);
    // The factory may be absent or may return nothing, and both cases end here. Smart import,
    // thumbnails and the phone link server follow the same pattern.
    if (!render_) render_ = std::make_unique<NoRenderCaches>();

    // 3. to 5.
    DeviceWatcherServices deviceServices;
    if (environment_.deviceServices) deviceServices = environment_.deviceServices(*environment_.executor, pool);
    // Set after the factory has run, so the watcher uses the model's executor and pool whatever
    // the factory put there.
    deviceServices.executor = environment_.executor;
    deviceServices.taskPool = &pool;
    devices_ = std::make_unique<DeviceWatcher>(std::move(deviceServices));
    presets_ = std::make_unique<PresetStore>(userDefaults);
    if (environment_.makeSmartImport) smartImport_ = environment_.makeSmartImport();
    if (!smartImport_) smartImport_ = std::make_unique<InertSmartTripImport>();

    // 6.
    editState_ = std::make_unique<EditSessionState>();
    histogramState_ = std::make_unique<HistogramState>();
    sidebarSummary_ = std::make_unique<SidebarSummaryStore>();
    gridState_ = std::make_unique<GridViewState>();
    handoffItemsModel_ = std::make_unique<HandoffItemsModel>();

    // 7. The other properties have their initial values already; the saved order is only read.
    toolOrder_ = loadEditToolOrder(userDefaults);

    // 8. and 9.
    if (environment_.makeThumbnails) thumbnails_ = environment_.makeThumbnails(*catalog_, *render_);
    if (!thumbnails_) thumbnails_ = std::make_unique<NoThumbnails>();
    if (environment_.makeSyncServer) iPhoneSync_ = environment_.makeSyncServer(*catalog_);
    if (!iPhoneSync_) iPhoneSync_ = std::make_unique<InertPhoneLinkServer>();
    // Takes the server by reference, so it can only be made once the fallback above has settled
    // which server there is.
    iPhoneSyncState_ = std::make_unique<PhoneLinkState>(*iPhoneSync_);
    // Stored in the environment itself, so whoever reads filePanels from there finds a panel
    // object.
    if (!environment_.filePanels) environment_.filePanels = std::make_shared<CancelledFilePanels>(*environment_.executor);

    // 10.
    subscribe();
}

AppModel::~AppModel() {
    // Whatever a service still sends from here on finds no model.
    self_.reset();
    // A running cull stops at its next look at the task instead of working for no model.
    if (cullTask_) cullTask_->cancel();
    // The connections end while the services they belong to still exist.
    cancellables_.clear();
    // Waiting write-backs capture the model as a plain pointer, not through self_, so they have to
    // be dropped here, while the catalog is still alive.
    handoffWrites_.clear();
}

// Every handler holds the model weakly and runs on the sending thread. Signals carry no
// current value, so nothing is announced at subscription; every later change is.
void AppModel::subscribe() {
    const WeakRef weak = self_;
    auto forward = [weak] {
        if (auto self = weak.lock()) emit (*self)->changed();
    };

    // This is a callback, not a connection kept in cancellables_, so only the expired weak
    // reference turns it into a no-op after the model has gone. The same holds for the handoff
    // callback below.
    iPhoneSync_->setPhotoChanged([weak](const Uuid& id) {
        if (auto self = weak.lock()) (*self)->thumbnails_->enqueue({id});
    });
    cancellables_.push_back(iPhoneSync_->didChange.connect(forward));
    cancellables_.push_back(thumbnails_->observePending([weak](int) {
        if (auto self = weak.lock()) emit (*self)->thumbnailsPendingChanged();
    }));
    catalog_->setHandoffRecipeChanged([weak](const Uuid& id) {
        if (auto self = weak.lock()) (*self)->scheduleHandoffRecipeWrite(id);
    });
    // The sidebar and the derived values are brought up to date before changed() goes out, because
    // its slots read them.
    cancellables_.push_back(catalog_->structuralDidChange.connect([weak] {
        auto self = weak.lock();
        if (!self) return;
        AppModel& model = **self;
        model.sidebarSummary_->rebuild(*model.catalog_);
        model.updateDerived();
        emit model.changed();
    }));
    cancellables_.push_back(catalog_->recipesDidChange.connect([weak](const std::unordered_set<Uuid>& ids) {
        if (auto self = weak.lock()) (*self)->recipesChanged(ids);
    }));
    // A new error message or set of missing ids republishes the model, while the running check has
    // a signal of its own. Other properties announce nothing here.
    cancellables_.push_back(catalog_->propertyDidChange.connect([forward, weak](CatalogProperty property) {
        if (property == CatalogProperty::errorMessage || property == CatalogProperty::missingIDs) forward();
        if (property != CatalogProperty::missingCheckRunning) return;
        if (auto self = weak.lock()) emit (*self)->missingCheckRunningChanged();
    }));
    cancellables_.push_back(devices_->cardsChanged.connect(forward));
    cancellables_.push_back(devices_->camerasChanged.connect(forward));
    cancellables_.push_back(devices_->cameraAccessDeniedChanged.connect(forward));
    cancellables_.push_back(presets_->didChange.connect(forward));
    cancellables_.push_back(smartImport_->progressDidChange.connect(forward));
    // The rejected switch lives in the grid state and bypasses the model's setters, yet it alters
    // the visible list, so the derived values must be recomputed here. This connection has the
    // model as receiver and ends with it.
    connect(gridState_.get(), &GridViewState::showRejectedChanged, this, &AppModel::updateDerived);
}

// Sends changed() only when the edit may affect what is shown: the active photo was edited, or the
// source or filter could now let other photos through. Editing an inactive photo under the source
// of all photos with an empty filter updates the sidebar and counts but sends no changed().
void AppModel::recipesChanged(const std::unordered_set<Uuid>& ids) {
    sidebarSummary_->applyRecipeChanges(ids, *catalog_);
    // The derived counts follow the list itself, whether or not the model republishes.
    updateDerived();
    if (activeID_ && ids.contains(*activeID_)) {
        emit changed();
        return;
    }
    // Only the model's own filter counts here, not a shown smart collection's.
    if (source_.kind() == LibrarySource::Kind::edited || filter_.uneditedOnly || !filter_.text.empty())
        emit changed();
}

bool AppModel::libraryPathSet() const {
    // Empty text counts as unset, as it does for the catalog's folder.
    const auto path = environment_.defaults->getString(kLibraryPathKey);
    return path && !path->empty();
}

void AppModel::launch() {
    catalog_->load();
    // An import killed mid-copy leaves hidden temporary files in the day folders.
    if (!catalog_->loadFailed() && !catalog_->libraryURL().empty()) {
        TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();
        // The path is computed here and moved into the task, so the pool thread never touches the
        // catalog, which belongs to the main executor's thread.
        pool.submit(TaskPriority::utility, [originals = catalog_->libraryURL() / "Originals"] {
            removeStaleImportTemporariesInOriginals(originals);
        });
    }
    sidebarSummary_->rebuild(*catalog_);
    catalog_->checkMissingOriginals();
    if (!libraryPathSet()) {
        devices_->start();
        iPhoneSync_->start();
    }
    if (!activeID_) {
        const auto& visible = visibleIDs();
        // The list is only valid until the next visibleIDs() call. The first id is copied into the
        // by-value argument before the setter recomputes anything.
        if (!visible.ids.empty()) setActiveID(visible.ids.front());
    }
    // Runs last, so the hook finds the load attempted and the first visible photo already active.
    if (environment_.runBenchmarkIfRequested) environment_.runBenchmarkIfRequested(*this);
}

// Gathers in one value what is spread over the model and the grid state, since the rejected switch
// is not part of the filter.
VisibleInputs AppModel::visibleInputs() const {
    VisibleInputs inputs;
    inputs.source = source_;
    inputs.filter = filter_;
    inputs.sort = sort_;
    inputs.ascending = sortAscending_;
    inputs.showRejected = gridState_->showRejected();
    return inputs;
}

// The inputs are collected anew on each call, so no setter has to tell the cache that something
// changed.
const VisibleIDs& AppModel::visibleIDs() { return visibleCache_.visibleIDs(*catalog_, visibleInputs()); }

void AppModel::scheduleHandoffRecipeWrite(const Uuid& id) {
    // For a new photo the lookup inserts an empty entry, which the next line fills; a repeated
    // call finds the existing debouncer and restarts its wait. With the 0.6 second delay, changes
    // at 0, 0.4 and 0.9 seconds lead to one write at about 1.5 seconds.
    auto& debouncer = handoffWrites_[id];
    if (!debouncer) debouncer = std::make_unique<Debouncer>(*environment_.executor, kHandoffWriteDelay);
    // The debouncer belongs to the model, so its action never outlives it; the action removes
    // its own entry last (a debouncer may end inside its action).
    debouncer->schedule([this, id] {
        writeHandoffRecipe(id);
        // A change made by the write itself has scheduled a newer write-back: keep that one.
        auto it = handoffWrites_.find(id);
        // pendingHandoffWrites() counts the map's entries, so a finished one must not stay behind.
        if (it != handoffWrites_.end() && !it->second->isPending()) handoffWrites_.erase(it);
    });
}

QStringList AppModel::selectionText() const {
    QStringList ids;
    ids.reserve(qsizetype(selection_.size()));
    for (const Uuid& id : selection_) ids.push_back(uuidText(id));
    // The set has no defined order; sorting gives equal selections equal lists.
    ids.sort();
    return ids;
}

QString AppModel::activeIDText() const { return activeID_ ? uuidText(*activeID_) : QString(); }

void AppModel::setWorkspace(Workspace value) {
    // Kept because assign() overwrites the field, and the purge below depends on where the user
    // came from.
    const Workspace old = workspace_;
    assign(workspace_, value);
    // The purge follows changed(), so directly connected slots have already seen the new
    // workspace. Assigning the editor again purges nothing.
    if (old == Workspace::edit && value != Workspace::edit) render_->purgeCaches();
}

// Stored as given, without matching it against the visible list; targetIDs() leaves hidden photos
// out when a command runs.
void AppModel::setSelection(PhotoIDSet value) { assign(selection_, std::move(value)); }
// Does not add the photo to the selection, so the active photo need not be a selected one.
void AppModel::setActiveID(std::optional<Uuid> value) { assign(activeID_, value); }
// If the new filter hides the active photo, updateDerived() hands the activity to a visible
// neighbour before changed() goes out, so slots see both changes together.
void AppModel::setFilter(LibraryFilter value) { assign(filter_, std::move(value)); }
void AppModel::setSort(LibrarySort value) { assign(sort_, value); }
void AppModel::setSortAscending(bool value) { assign(sortAscending_, value); }
void AppModel::setAutoSync(bool value) { assign(autoSync_, value); }
void AppModel::setShowInspector(bool value) { assign(showInspector_, value); }
void AppModel::setImportSource(OptionalImportSource value) { assign(importSource_, std::move(value)); }
void AppModel::setHandoffMessage(OptionalText value) { assign(handoffMessage_, std::move(value)); }
void AppModel::setHandoffRefreshing(bool value) { assign(handoffRefreshing_, value); }
void AppModel::setHandoffImporting(bool value) { assign(handoffImporting_, value); }
void AppModel::setShowHandoff(bool value) { assign(showHandoff_, value); }
void AppModel::setShowIPhoneSync(bool value) { assign(showIPhoneSync_, value); }
void AppModel::setShowExport(bool value) { assign(showExport_, value); }
void AppModel::setShowSync(bool value) { assign(showSync_, value); }
void AppModel::setShowCopySettings(bool value) { assign(showCopySettings_, value); }
void AppModel::setConfirmRemove(bool value) { assign(confirmRemove_, value); }
void AppModel::setMessage(OptionalText value) { assign(message_, std::move(value)); }

// Skips assign() because the derived values do not depend on the tool order. The order is saved
// before changed() goes out.
void AppModel::setToolOrder(EditToolList value) {
    toolOrder_ = std::move(value);
    saveEditToolOrder(*environment_.defaults, toolOrder_);
    emit changed();
}

void AppModel::setUndocked(EditToolSet value) { assign(undocked_, std::move(value)); }
void AppModel::setCropLock(CropLock value) { assign(cropLock_, value); }
void AppModel::setClipboard(OptionalRecipeClipboard value) { assign(clipboard_, std::move(value)); }
// Each progress step takes the full path of assign(), so it also recomputes the derived values and
// notifies every property bound to changed().
void AppModel::setCullProgress(OptionalCullProgress value) { assign(cullProgress_, value); }
void AppModel::setCullSummary(OptionalCullSummary value) { assign(cullSummary_, value); }

}  // namespace quorvel
