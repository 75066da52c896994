#pragma once
// The one observable model of the application: it owns the long-lived services (catalog,
// render service, device watcher, presets, smart import, thumbnail queue, phone link server)
// and the four view-state objects, publishes what the library and the editor show, starts
// the library at launch, and follows the services' changes through its subscriptions.
//
// Every published property is stored, then announced by changed(), on every assignment
// (equal or not); the services' changes reach changed() through the subscriptions. The
// model, its services and its state objects are used on the main executor's thread only.
//
//   AppModel model(environment);   // builds everything, loads and starts nothing
//   model.launch();                // when the main window is shown
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "appmodel/AppModelEnvironment.hpp"
#include "appmodel/CropLock.hpp"
#include "appmodel/CullProgress.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/EditTool.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/HandoffItemsModel.hpp"
#include "appmodel/HistogramState.hpp"
#include "appmodel/LibrarySource.hpp"
#include "appmodel/PhoneLinkState.hpp"
#include "appmodel/RecipeBinding.hpp"
#include "appmodel/RecipeClipboard.hpp"
#include "appmodel/SidebarSummaryStore.hpp"
#include "appmodel/UndoChange.hpp"
#include "appmodel/VisibleList.hpp"
#include "appmodel/Workspace.hpp"
#include "catalog/ColorLabel.hpp"
#include "catalog/LibraryFilter.hpp"
#include "catalog/PhotoCullingScore.hpp"
#include "catalog/PhotoCullingState.hpp"
#include "catalog/PhotoFlag.hpp"
#include "import/ImportSource.hpp"
#include "intelligence/OnDeviceIntelligence.hpp"
#include "link/HandoffFailure.hpp"
#include "link/RAWHandoffStore.hpp"
#include "model/LookRecipe.hpp"
#include "model/SyncGroup.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class Catalog;
class Debouncer;
class DeviceWatcher;
class PhoneLinkServer;
class PresetStore;
class SmartTripImport;
class SmartTripImportHost;
struct TripContext;
struct ProfessionalPreset;
struct UserPreset;

using PhotoIDSet = std::unordered_set<Uuid>;
using RecipeMap = std::unordered_map<Uuid, LookRecipe>;
using OptionalImportSource = std::optional<ImportSource>;
using EditToolSet = std::set<EditTool>;

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(quorvel::Workspace workspace READ workspace WRITE setWorkspace NOTIFY changed)
    Q_PROPERTY(quorvel::LibrarySource source READ source WRITE setSource NOTIFY changed)
    // Ids cross as upper-case UUID text; the selection sorted, the active photo empty when absent.
    Q_PROPERTY(QStringList selection READ selectionText NOTIFY changed)
    Q_PROPERTY(QString activeID READ activeIDText NOTIFY changed)
    Q_PROPERTY(quorvel::LibraryFilter filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(quorvel::LibrarySort sort READ sort WRITE setSort NOTIFY changed)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY changed)
    Q_PROPERTY(bool autoSync READ autoSync WRITE setAutoSync NOTIFY changed)
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalImportSource importSource READ importSource WRITE setImportSource NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalText handoffMessage READ handoffMessage WRITE setHandoffMessage NOTIFY changed)
    Q_PROPERTY(bool handoffRefreshing READ handoffRefreshing WRITE setHandoffRefreshing NOTIFY changed)
    Q_PROPERTY(bool handoffImporting READ handoffImporting WRITE setHandoffImporting NOTIFY changed)
    Q_PROPERTY(bool showHandoff READ showHandoff WRITE setShowHandoff NOTIFY changed)
    Q_PROPERTY(bool showIPhoneSync READ showIPhoneSync WRITE setShowIPhoneSync NOTIFY changed)
    Q_PROPERTY(bool showExport READ showExport WRITE setShowExport NOTIFY changed)
    Q_PROPERTY(bool showSync READ showSync WRITE setShowSync NOTIFY changed)
    Q_PROPERTY(bool showCopySettings READ showCopySettings WRITE setShowCopySettings NOTIFY changed)
    Q_PROPERTY(bool confirmRemove READ confirmRemove WRITE setConfirmRemove NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalText message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(quorvel::EditToolList toolOrder READ toolOrder WRITE setToolOrder NOTIFY changed)
    Q_PROPERTY(quorvel::EditToolSet undocked READ undocked WRITE setUndocked NOTIFY changed)
    Q_PROPERTY(quorvel::CropLock cropLock READ cropLock WRITE setCropLock NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalRecipeClipboard clipboard READ clipboard WRITE setClipboard NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalCullProgress cullProgress READ cullProgress WRITE setCullProgress NOTIFY changed)
    Q_PROPERTY(quorvel::OptionalCullSummary cullSummary READ cullSummary WRITE setCullSummary NOTIFY changed)
    Q_PROPERTY(quorvel::EditSessionState* editState READ editState CONSTANT)
    Q_PROPERTY(quorvel::HistogramState* histogramState READ histogramState CONSTANT)
    Q_PROPERTY(quorvel::SidebarSummaryStore* sidebarSummary READ sidebarSummary CONSTANT)
    Q_PROPERTY(quorvel::GridViewState* gridState READ gridState CONSTANT)
    Q_PROPERTY(quorvel::HandoffItemsModel* handoffItems READ handoffItemsModel CONSTANT)
    // The phone link server, observed by the pairing sheet.
    Q_PROPERTY(quorvel::PhoneLinkState* iPhoneSync READ iPhoneSyncState CONSTANT)
    // Derived for the views; each notifies exactly when its value changes, whatever caused it.
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleCountChanged)
    Q_PROPERTY(int targetCount READ targetCount NOTIFY targetCountChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(bool hasActivePhoto READ hasActivePhoto NOTIFY hasActivePhotoChanged)
    // Whether a stack holds a step; each notifies only when its stack becomes empty or not.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    // The AI Cull banner's Undo: the last finished run's step is the newest undo step.
    Q_PROPERTY(bool canUndoAICull READ canUndoAICull NOTIFY canUndoAICullChanged)
    // The root view: the search field's text and the smart import's bar.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY changed)
    Q_PROPERTY(QString smartImportProgress READ smartImportProgress NOTIFY changed)
    Q_PROPERTY(bool smartImportRunning READ smartImportRunning NOTIFY changed)
    // The catalog's missing-originals check is under way (the settings window's "Check Now").
    Q_PROPERTY(bool missingCheckRunning READ missingCheckRunning NOTIFY missingCheckRunningChanged)
    // The thumbnail queue's photos waiting or rendering (the toolbar's spinner).
    Q_PROPERTY(int thumbnailsPending READ thumbnailsPending NOTIFY thumbnailsPendingChanged)

public:
    // The user default that switches the renderer's preview-base cache off.
    static constexpr std::string_view kNoPreviewCacheKey = "noPreviewCache";
    // The user default naming the library folder; while it is set, launch starts neither the
    // device watcher nor the link server.
    static constexpr std::string_view kLibraryPathKey = "libraryPath";
    // Quiet time after a handoff photo's last recipe change before its recipe is written back.
    static constexpr double kHandoffWriteDelay = 0.6;

    // Builds the services, the state objects and the subscriptions, in that order. Reads the
    // user defaults; loads, starts and writes nothing. Throws std::invalid_argument without
    // user defaults or an executor.
    explicit AppModel(AppModelEnvironment environment, QObject* parent = nullptr);
    // Pending handoff write-backs are dropped; the subscriptions end first.
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- Owned services and state objects ------------------------------------------------
    Catalog& catalog() const { return *catalog_; }
    RenderCaches& render() const { return *render_; }
    DeviceWatcher& devices() const { return *devices_; }
    PresetStore& presets() const { return *presets_; }
    SmartTripImport& smartImport() const { return *smartImport_; }
    ThumbnailRequests& thumbnails() const { return *thumbnails_; }
    // The grid's cells that came on screen: their waiting thumbnails render next (the last
    // id first).
    void prioritizeThumbnails(const std::vector<Uuid>& ids) { thumbnails_->prioritize(ids); }
    PhoneLinkServer& iPhoneSync() const { return *iPhoneSync_; }
    PhoneLinkState* iPhoneSyncState() const { return iPhoneSyncState_.get(); }
    EditSessionState* editState() const { return editState_.get(); }
    HistogramState* histogramState() const { return histogramState_.get(); }
    SidebarSummaryStore* sidebarSummary() const { return sidebarSummary_.get(); }
    GridViewState* gridState() const { return gridState_.get(); }
    UserDefaults& defaults() const { return *environment_.defaults; }
    MainExecutor& executor() const { return *environment_.executor; }
    const AppModelEnvironment& environment() const { return environment_; }

    // ---- Launch --------------------------------------------------------------------------
    // Loads the catalog (once per model), rebuilds the sidebar, starts the check for missing
    // originals; unless "libraryPath" is set, starts the device watcher and then the link
    // server; makes the first visible photo active when none is; last, runs the benchmark
    // hook. Safe to call again (the window calls it on every show): the catalog is not
    // loaded twice and the active photo stays.
    void launch();

    // ---- Published properties ------------------------------------------------------------
    Workspace workspace() const { return workspace_; }
    const LibrarySource& source() const { return source_; }
    const PhotoIDSet& selection() const { return selection_; }
    const std::optional<Uuid>& activeID() const { return activeID_; }
    const LibraryFilter& filter() const { return filter_; }
    LibrarySort sort() const { return sort_; }
    bool sortAscending() const { return sortAscending_; }
    bool autoSync() const { return autoSync_; }
    bool showInspector() const { return showInspector_; }
    const OptionalImportSource& importSource() const { return importSource_; }
    const OptionalText& handoffMessage() const { return handoffMessage_; }
    bool handoffRefreshing() const { return handoffRefreshing_; }
    bool handoffImporting() const { return handoffImporting_; }
    bool showHandoff() const { return showHandoff_; }
    bool showIPhoneSync() const { return showIPhoneSync_; }
    bool showExport() const { return showExport_; }
    bool showSync() const { return showSync_; }
    bool showCopySettings() const { return showCopySettings_; }
    bool confirmRemove() const { return confirmRemove_; }
    const OptionalText& message() const { return message_; }
    const EditToolList& toolOrder() const { return toolOrder_; }
    const EditToolSet& undocked() const { return undocked_; }
    CropLock cropLock() const { return cropLock_; }
    const OptionalRecipeClipboard& clipboard() const { return clipboard_; }
    const OptionalCullProgress& cullProgress() const { return cullProgress_; }
    const OptionalCullSummary& cullSummary() const { return cullSummary_; }

    QStringList selectionText() const;
    QString activeIDText() const;

    // Leaving the editor (from `edit` to anything else) purges the renderer's caches.
    void setWorkspace(Workspace value);
    // Assigns the source (announced even when equal); a different source reconciles the
    // selection with the new visible list.
    void setSource(LibrarySource value);
    void setSelection(PhotoIDSet value);
    void setActiveID(std::optional<Uuid> value);
    void setFilter(LibraryFilter value);
    void setSort(LibrarySort value);
    void setSortAscending(bool value);
    void setAutoSync(bool value);
    void setShowInspector(bool value);
    void setImportSource(OptionalImportSource value);
    void setHandoffMessage(OptionalText value);
    void setHandoffRefreshing(bool value);
    void setHandoffImporting(bool value);
    void setShowHandoff(bool value);
    void setShowIPhoneSync(bool value);
    void setShowExport(bool value);
    void setShowSync(bool value);
    void setShowCopySettings(bool value);
    void setConfirmRemove(bool value);
    void setMessage(OptionalText value);
    // Also saves the order ("editTools.order"), as given.
    void setToolOrder(EditToolList value);
    void setUndocked(EditToolSet value);
    void setCropLock(CropLock value);
    void setClipboard(OptionalRecipeClipboard value);
    void setCullProgress(OptionalCullProgress value);
    void setCullSummary(OptionalCullSummary value);

    // ---- Visible list --------------------------------------------------------------------
    // What the visible list depends on besides the catalog.
    VisibleInputs visibleInputs() const;
    // The current source's ids, filtered and sorted; valid until the next call.
    const VisibleIDs& visibleIDs();
    // Copies of the visible photos' records in visible order, read afresh from the catalog on
    // each call (the ids come from the cache); ids the catalog no longer holds are skipped.
    std::vector<CatalogPhoto> visiblePhotos();

    // ---- Selection, activation and targets ------------------------------------------------
    // A click on a photo: toggle adds or removes it (and wins over extend); extend adds the
    // visible range from the active photo to it; otherwise it becomes the only selected
    // photo. The photo becomes active, except on an extend. Ends with setBeforeToggle(false).
    void select(const Uuid& id, bool extend = false, bool toggle = false);
    // Keeps only the active photo selected.
    void selectNone();
    // Moves the active photo through the visible list, stopping at either end; the crop tool
    // gives up the canvas.
    void moveActive(std::int64_t offset, bool extendingSelection = false);
    // Makes the photo active (alone selected unless it already was) and opens the editor.
    void openInEditor(const Uuid& id);
    // Drops hidden photos from the selection; a hidden active photo gives way to the first
    // visible one (or none). An absent active photo stays absent.
    void reconcileSelection();
    // A right-click or the menu key on a photo: one outside the selection becomes the active
    // photo and the only selected one, so the menu acts on what was clicked; one inside the
    // selection keeps it. Photos the library does not hold change nothing.
    void selectForMenu(const Uuid& id);
    // The selected visible photos in visible order, else the active photo when it is visible,
    // else none: an operation never reaches a photo the user cannot see.
    std::vector<Uuid> targetIDs();
    // The active photo, then (with auto sync) the other targets in target order.
    std::vector<Uuid> recipeEditTargets();
    // true: the toggled before view; false: ends a held or toggled before view.
    void setBeforeToggle(bool on);

    int visibleCount() const { return derived_.visibleCount; }
    int targetCount() const { return derived_.targetCount; }
    int selectedCount() const { return derived_.selectedCount; }
    bool hasActivePhoto() const { return derived_.hasActivePhoto; }

    // ---- Undo and redo -------------------------------------------------------------------
    // One history for the window: at most kMaxUndoSteps steps and, unless a single step is
    // left, kMaxUndoEntries entries in all; the oldest steps go first.
    static constexpr std::size_t kMaxUndoSteps = 100;
    static constexpr std::size_t kMaxUndoEntries = 20'000;
    // Records a new step (any size, empty included), trims the history, empties the redo
    // stack and clears lastAIUndoAvailable. Gives the step's identity.
    UndoStepID pushUndo(UndoChange change);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Undoes the newest step only when it is the one with this identity (the AI Cull
    // banner's Undo); whether it did.
    bool undoStep(UndoStepID id);
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    const std::vector<UndoChange>& undoStack() const { return undoStack_; }
    const std::vector<UndoChange>& redoStack() const { return redoStack_; }

    // ---- Recipe edit transactions --------------------------------------------------------
    // A gesture: begin at its first movement, setRecipe for every value, commit at its end.
    // Transactions do not nest; a second begin does nothing.
    Q_INVOKABLE void beginRecipeEdit();
    // Writes the active photo's recipe as given (and, with auto sync, the groups it changed to
    // the other targets); a change outside a transaction is its own undo step.
    void setRecipe(const LookRecipe& recipe);
    // Closes the transaction: one step when a photo's stored recipe differs from its start (or
    // the photo is gone), then one thumbnail request. The step's identity when one was recorded.
    std::optional<UndoStepID> commitRecipeEdit();
    // Undoes the newest step while it is the AI edit that was just committed.
    Q_INVOKABLE void revertLastAIEdit();
    RecipeBinding recipeBinding() const { return RecipeBinding(self_); }
    // The start recipes of the open transaction, in target order; nothing when none is open.
    const std::optional<std::vector<std::pair<Uuid, LookRecipe>>>& pendingUndo() const { return pendingUndo_; }

    // ---- Culling commands ----------------------------------------------------------------
    // Each applies to targetIDs(), changes only photos whose value differs, writes them in
    // one call and records one step for them. Ratings are clamped to 0 ... 5.
    Q_INVOKABLE void setRating(int rating);
    // A reject in the editor (unless the source is `rejected`) also moves to the next photo.
    void setFlag(PhotoFlag flag);
    void setColorLabel(ColorLabel label);

    // ---- Batch recipe operations ---------------------------------------------------------
    // Each: one step holding the photos whose recipe really changes, one catalog write, one
    // thumbnail request; nothing at all when no photo changes. An empty list changes nothing.
    void pasteSettings(const RecipeClipboard& clipboard, const std::vector<Uuid>& ids);
    // Back to the unedited recipe, keeping each photo's flash and gel.
    void resetRecipes(const std::vector<Uuid>& ids);
    // The look at its default strength; every other field kept.
    void applyLookToPhotos(PhotoLook look, const std::vector<Uuid>& ids);
    void applySyncGroups(const SyncGroupSet& groups, const LookRecipe& source, const std::vector<Uuid>& ids);
    void applyProfessionalPreset(const ProfessionalPreset& preset, const std::vector<Uuid>& ids);
    void updateRecipes(const std::vector<Uuid>& ids, const std::function<LookRecipe(const LookRecipe&)>& transform);
    // Writes the given recipes without comparing: the step holds every photo named that the
    // library holds (even unchanged ones) and every id is re-rendered.
    void applyRecipes(const RecipeMap& recipes);
    // With ids: on those photos; without: on the active photo through setRecipe.
    void applyLook(PhotoLook look, const std::optional<std::vector<Uuid>>& ids = std::nullopt);
    void applyPreset(const UserPreset& preset, const std::optional<std::vector<Uuid>>& ids = std::nullopt);
    // The active photo's recipe and these groups to the clipboard, with "Copied …".
    void copySettings(const SyncGroupSet& groups);
    // The active photo's groups to the other targets.
    void syncSettings(const SyncGroupSet& groups);

    // ---- Model commands ------------------------------------------------------------------
    // A film link: an invalid one only sets the message; a valid one is added to the presets
    // and, with an active photo, applied to it as one undo step.
    void handleOpenURL(const std::string& url);
    // A virtual copy of the active photo (added to the shown collection) becomes the active
    // and only selected photo.
    Q_INVOKABLE void createVirtualCopy();
    Q_INVOKABLE void zoomToFit();
    Q_INVOKABLE void zoomToActualSize();
    // Fit goes to 100 %; otherwise the next level of 1, 1.5, 2, 3, 4, 6, 8, at most 8.
    Q_INVOKABLE void zoomIn();
    // off, toggle, split, side by side, off; releases a held before view.
    Q_INVOKABLE void cycleBeforeAfter();
    // Both warnings off when either is on, else both on.
    Q_INVOKABLE void toggleClippingWarnings();
    // The tool again switches it off.
    void toggleCanvasTool(ActiveEditCanvasTool tool);
    // Deltas below 0.2 in size count a hundred times; the radius stays within 0.5 ... 20.
    Q_INVOKABLE void adjustHealRadius(double delta);
    // A snapshot of the active photo's recipe under the name (trimmed; empty: numbered).
    void saveSnapshot(const std::string& name);
    // The film link of the active photo's recipe, at most 400 characters; none without one.
    std::optional<std::string> filmCardURL() const;

    // ---- Library housekeeping ------------------------------------------------------------
    // The trimmed keyword on the targets; white space alone adds nothing.
    void addKeyword(const std::string& keyword);
    // Removes the targets; a removed active photo gives way to the first visible one.
    Q_INVOKABLE void removeFromLibrary(bool moveOriginalsToTrash);
    // The active photo's recipe becomes the snapshot's (one undo step when it differs), with
    // "Restored “name”"; an id the photo lacks does nothing.
    void restoreSnapshot(const Uuid& snapshotID);
    void deleteSnapshot(const Uuid& snapshotID);
    // After an import: the last import shown, nothing selected, the first id active, the
    // library workspace, the edited photos re-rendered and "Imported n photos".
    void didImport(const std::vector<Uuid>& ids);
    // Moves a docked tool among the docked tools (floating ones keep their places); saved.
    void moveTool(EditTool tool, std::int64_t offset);
    // The default panel order again (saved); the floating tools stay floating.
    Q_INVOKABLE void resetToolOrder();
    void saveActiveRecipeAsPreset(const std::string& name);

    // ---- Commands that show a file panel, and AI Cull ------------------------------------
    // Each goes on when its panel closes; a cancelled panel changes nothing.
    // Files and folders, several at once: the chosen ones become the files import source.
    Q_INVOKABLE void chooseImportFiles();
    // One file picked by the user becomes the photo's original, with "Relinked name".
    void relinkPhoto(const Uuid& photoID);
    // The photos once under the old folder are matched in a folder the user picks, with the
    // count or "No matching originals found in name".
    void relinkFolder(const std::string& oldFolderPath);
    // Writes the presets as one preset file where the user chooses; a message only on failure.
    void exportPresets(const std::vector<UserPreset>& presets);
    // Adds the presets of the files the user picks, with "Added n presets" or, per file that
    // cannot be read, its name and why.
    Q_INVOKABLE void importPresets();
    // Culls the given photos, else the visible list when fewer than two are selected, else the
    // targets; ignored while a cull runs or without photos. The run starts on the executor.
    void startAICull(std::optional<std::vector<Uuid>> ids);
    Q_INVOKABLE void startAICull() { startAICull(std::nullopt); }
    // Cancels the running cull's task (the toolbar and the Cancel buttons); nothing else.
    Q_INVOKABLE void cancelAICull();
    // The running AI Cull; not published (views read cullProgress). The run clears it.
    const std::optional<CullTask>& cullTask() const { return cullTask_; }
    void setCullTask(std::optional<CullTask> task) { cullTask_ = std::move(task); }
    // Runs the AI Cull over the photos (AppModelAICull.cpp), or the environment's stand-in.
    void runAICull(std::vector<CatalogPhoto> photos, CullTask task);

    // ---- Root view ---------------------------------------------------------------------
    // The filter's text alone; every other filter field kept.
    QString filterText() const;
    void setFilterText(const QString& text);
    // The smart import's progress text; empty and not running while it has none.
    QString smartImportProgress() const;
    bool smartImportRunning() const;
    // "Stop Analysis": the waiting photos go and the running analysis is cancelled; the bar
    // stays until the smart import clears its progress.
    Q_INVOKABLE void stopSmartImportAnalysis();
    // The photos of a trip just imported get their automatic looks in the background
    // (AppModelSmartImport.cpp); the model is the run's host: its catalog, `applyRecipes`
    // and `message`.
    void enqueueSmartImport(const std::vector<Uuid>& ids, const TripContext& trip);
    int thumbnailsPending() const { return thumbnails_->pending(); }
    bool missingCheckRunning() const;
    // ---- AI Cull run and Auto Film (AppModelAICull.cpp, AppModelAutoFilm.cpp) -------------
    // The run's judgement of each photo is AICullRules (AICullRules.hpp).

    // The AI Cull banner's Undo: only the step the last finished run recorded, and only while
    // it is the newest step. The run calls setAICullUndoStep when it records its step, and
    // with nothing when it records none. undoAICull undoes that step and then clears the
    // summary; otherwise it does nothing.
    void setAICullUndoStep(std::optional<UndoStepID> id);
    bool canUndoAICull() const;
    Q_INVOKABLE void undoAICull();

    // Puts the film the scene analysis names into each photo's recipe at the look's default
    // strength, as one undo step, with a message; photo by photo on the task pool, the result
    // applied on the main executor. Calls may overlap; each records its own step.
    void autoChooseFilms(const std::vector<Uuid>& ids);
    // The views' form: upper-case id texts; texts that are no id are skipped.
    Q_INVOKABLE void autoChooseFilms(const QStringList& ids);

private:
    struct CullRunState;
    struct AutoFilmCall;
    void scoreNextForCull(std::shared_ptr<CullRunState> run);
    void cullPhotoScored(std::shared_ptr<CullRunState> run, std::optional<PhotoCullingScore> score, bool cancelled);
    void endAICullCancelled();
    void finishAICull(const CullRunState& run);
    void chooseNextFilm(std::shared_ptr<AutoFilmCall> call);
    void finishAutoFilms(const AutoFilmCall& call);
    std::optional<UndoStepID> aiCullUndoStep_;

public:

    // ---- AI look edit (AppModelAILook.cpp) ------------------------------------------------
    // The AI bar's Apply: a blank request, no active photo or a request in flight does
    // nothing; an unavailable model only sets editState's aiNote; otherwise aiBusy is set and
    // a request task starts on the main executor (preview and model request on the task
    // pool). Returns at once; the outcome lands in editState.
    void applyAILook(const std::string& request);
    // The request task's end: applies the suggestion to the photo as one recipe edit (with
    // auto sync) when that photo is still active, else drops it with a note. "Undo AI Edit"
    // is offered only when the edit recorded a step.
    void finishAILook(const OnDeviceIntelligence::RecipeSuggestion& suggestion, const Uuid& photoID);
    // The backend the look edit asks; the environment's, else the unavailable one.
    LanguageModel& languageModel();

private:
    struct AILookRequest;
    std::shared_ptr<LanguageModel> languageModelHandle();
    void runAILookRequest(std::shared_ptr<const AILookRequest> request);
    void askForAILook(std::shared_ptr<const AILookRequest> request, std::optional<LanguageModelImage> preview);
    std::shared_ptr<LanguageModel> languageModel_;
    // The step the last applied AI edit recorded: the only one "Undo AI Edit" undoes.
    std::optional<UndoStepID> lastAIStep_;

public:
    // ---- Handoff (AppModelHandoff.cpp) ----------------------------------------------------
    // Every store operation runs on the store's queue; its result comes back on the main
    // executor and is dropped once the model is gone. handoffRefreshing and handoffImporting
    // stay set across those waits and are the only guards. Failures go to handoffMessage.
    // Handed-off photos not in the library, newest capture first.
    const std::vector<RAWHandoffItem>& handoffItems() const { return handoffItems_; }
    void setHandoffItems(std::vector<RAWHandoffItem> value);
    // The list the import sheet binds; follows handoffItems.
    HandoffItemsModel* handoffItemsModel() const { return handoffItemsModel_.get(); }
    // Lists the store again (nothing while "libraryPath" is set or a refresh runs), then merges
    // the recipes of the listed photos already in the library by time, writing back in turn.
    Q_INVOKABLE void refreshHandoff();
    // Imports the items in order into the library's originals, never replacing a file; ids
    // already in the library, or repeated, are skipped. Ignored while an import runs.
    void importHandoffItems(const std::vector<Uuid>& ids);
    Q_INVOKABLE void importHandoffItems(const QStringList& ids);
    // (Re)starts the photo's write-back: kHandoffWriteDelay after the last call, unless the
    // model is gone by then, writeHandoffRecipe(id) runs once.
    void scheduleHandoffRecipeWrite(const Uuid& id);
    // Writes the photo's current recipe to the handoff store when it is linked to it; `done`
    // runs on the main executor once the write ended, unless the model is gone by then.
    void writeHandoffRecipe(const Uuid& id);
    void writeHandoffRecipe(const Uuid& id, std::function<void()> done);
    // Photos with a write-back waiting.
    std::size_t pendingHandoffWrites() const { return handoffWrites_.size(); }

private:
    struct HandoffImport;
    void handoffListed(HandoffResult<HandoffListing> result);
    void mergeHandoffRecipes(std::shared_ptr<const std::vector<RAWHandoffItem>> items, std::size_t next);
    void importNextHandoffItem(std::shared_ptr<HandoffImport> run);
    void handoffItemLoaded(std::shared_ptr<HandoffImport> run, HandoffResult<LoadedHandoffItem> result);
    void finishHandoffImport(const HandoffImport& run);
    std::vector<RAWHandoffItem> handoffItems_;
    std::unique_ptr<HandoffItemsModel> handoffItemsModel_;

public:

signals:
    // Sent after a published property was assigned (equal or not) and when a forwarded
    // service changed; a slot reads the new values.
    void changed();
    void visibleCountChanged();
    void targetCountChanged();
    void selectedCountChanged();
    void hasActivePhotoChanged();
    void canUndoChanged();
    void canRedoChanged();
    void canUndoAICullChanged();
    void thumbnailsPendingChanged();
    void missingCheckRunningChanged();

private:
    using WeakRef = std::weak_ptr<AppModel* const>;

    struct Derived {
        int visibleCount = 0;
        int targetCount = 0;
        int selectedCount = 0;
        bool hasActivePhoto = false;
    };

    template <class T, class U>
    void assign(T& field, U&& value) {
        field = std::forward<U>(value);
        updateDerived();
        emit changed();
    }
    // Recomputes the derived properties and announces those that changed. A change that hid
    // the active photo (a search, a filter, a flag, a removal; not a source change, which
    // reconciles) first hands the activity to its nearest visible neighbour.
    void updateDerived();
    // `before`: the visible ids the change replaced. The photo after the active one in that
    // list that is still visible, else the one before it, else the first visible, else none.
    void followActive(const std::vector<Uuid>& before);
    void subscribe();
    void recipesChanged(const std::unordered_set<Uuid>& ids);
    bool libraryPathSet() const;
    // Moves the newest step of `from`, applied, as its inverse onto `to`.
    void performUndo(std::vector<UndoChange>& from, std::vector<UndoChange>& to);
    UndoChange apply(const UndoChange& change);
    // Announces canUndo and canRedo when a stack became empty or non-empty, and canUndoAICull
    // when it changed.
    void updateUndoAvailability();
    // Selects the photo alone, makes it active and takes the canvas from the crop tool.
    void activateAlone(const Uuid& id);

    AppModelEnvironment environment_;
    // Handlers of the subscriptions hold this weakly; it goes first when the model ends.
    std::shared_ptr<AppModel* const> self_;

    // Owned services and state objects, in the order they are built.
    std::unique_ptr<Catalog> catalog_;
    std::unique_ptr<RenderCaches> render_;
    std::unique_ptr<DeviceWatcher> devices_;
    std::unique_ptr<PresetStore> presets_;
    std::unique_ptr<SmartTripImport> smartImport_;
    // What the smart import's runs hold weakly; made on the first enqueue, gone before the runner.
    std::shared_ptr<SmartTripImportHost> smartImportHost_;
    std::unique_ptr<EditSessionState> editState_;
    std::unique_ptr<HistogramState> histogramState_;
    std::unique_ptr<SidebarSummaryStore> sidebarSummary_;
    std::unique_ptr<GridViewState> gridState_;

    // Published properties, in declaration order.
    Workspace workspace_ = Workspace::library;
    LibrarySource source_ = LibrarySource::all();
    PhotoIDSet selection_;
    std::optional<Uuid> activeID_;
    LibraryFilter filter_;
    LibrarySort sort_ = LibrarySort::captureDate;
    bool sortAscending_ = true;
    bool autoSync_ = false;
    bool showInspector_ = true;
    OptionalImportSource importSource_;
    OptionalText handoffMessage_;
    bool handoffRefreshing_ = false;
    bool handoffImporting_ = false;
    // One debouncer per photo: each new change restarts its photo's wait.
    std::unordered_map<Uuid, std::unique_ptr<Debouncer>> handoffWrites_;
    bool showHandoff_ = false;
    bool showIPhoneSync_ = false;
    bool showExport_ = false;
    bool showSync_ = false;
    bool showCopySettings_ = false;
    bool confirmRemove_ = false;
    OptionalText message_;
    EditToolList toolOrder_;
    EditToolSet undocked_;
    CropLock cropLock_ = CropLock::free;
    OptionalRecipeClipboard clipboard_;
    OptionalCullProgress cullProgress_;
    OptionalCullSummary cullSummary_;
    VisibleList visibleCache_;
    // Set while the source changes: reconcileSelection() decides the active photo then.
    bool followSuspended_ = false;
    Derived derived_;

    std::vector<UndoChange> undoStack_;
    std::vector<UndoChange> redoStack_;
    UndoStepID lastUndoStepID_ = 0;
    bool couldUndo_ = false;
    bool couldRedo_ = false;
    bool couldUndoAICull_ = false;
    std::optional<std::vector<std::pair<Uuid, LookRecipe>>> pendingUndo_;
    std::optional<CullTask> cullTask_;

    std::unique_ptr<ThumbnailRequests> thumbnails_;
    std::unique_ptr<PhoneLinkServer> iPhoneSync_;
    // Goes before the server it observes.
    std::unique_ptr<PhoneLinkState> iPhoneSyncState_;
    // Last, so the subscriptions end before any service goes.
    std::vector<Connection> cancellables_;
};

}  // namespace quorvel
