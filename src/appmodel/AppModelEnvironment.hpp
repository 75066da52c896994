#pragma once
// Everything the application model takes from outside: the user defaults, the main executor
// and its clock, the wall clock, and factories for the long-lived services. The executable
// passes the production environment; tests pass fakes. The model reaches the render service
// and the thumbnail queue only through the two small seams below.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "appmodel/CullTask.hpp"
#include "catalog/PhotoCullingScore.hpp"
#include "model/PhotoLook.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/llm/LanguageModel.hpp"

namespace quorvel {

class AppModel;
class Catalog;
class FilePanels;
class Clock;
class PhoneLinkServer;
class MainExecutor;
class RAWHandoffStore;
class RenderService;
class SmartTripImport;
class TaskPool;
class UserDefaults;
struct CatalogPhoto;
struct DeviceWatcherServices;
struct LookRecipe;

// The render service as the model drives it: leaving the editor drops the renderer's caches.
class RenderCaches {
public:
    virtual ~RenderCaches() = default;
    virtual void purgeCaches() = 0;
    // The render service behind the caches, for the editor's canvas; null when the model
    // renders nothing (the stand-in).
    virtual std::shared_ptr<const RenderService> renderService() const { return nullptr; }
};

// The grid's thumbnail renderer as the model drives it.
class ThumbnailRequests {
public:
    virtual ~ThumbnailRequests() = default;
    // Renders these photos' thumbnails again.
    virtual void enqueue(const std::vector<Uuid>& ids) = 0;
    // Thumbnails waiting or rendering; 0 when idle. A stand-in without a queue has none.
    virtual int pending() const { return 0; }
    // Calls `changed` with the new count after pending() changed, on the main executor's
    // thread, until the connection ends. A stand-in never calls it.
    virtual Connection observePending(std::function<void(int)> changed) {
        (void)changed;
        return {};
    }
    // Moves those of these photos that wait in the queue to its served end, the last one
    // served first; starts nothing. A renderer without a queue ignores it.
    virtual void prioritize(const std::vector<Uuid>& ids) { (void)ids; }
};

struct AppModelEnvironment {
    // Required. Read for "libraryPath", "noPreviewCache", "editTools.order" and the presets;
    // must outlive the model.
    UserDefaults* defaults = nullptr;
    // Required: the model, its services and their timers live on this executor's thread.
    MainExecutor* executor = nullptr;
    // The executor's clock (ManualExecutor::clock() in tests), for services that measure
    // intervals; may be null.
    const Clock* clock = nullptr;
    // Wall-clock time for the catalog's edit stamps; Date::now when empty.
    std::function<Date()> now;
    // Background work of the catalog and the device watcher; TaskPool::shared() when null.
    TaskPool* taskPool = nullptr;

    // Each factory may be empty; the model then uses a stand-in that does nothing.
    // The render service, with preview-base caching on or off ("noPreviewCache").
    std::function<std::unique_ptr<RenderCaches>(bool cachesPreviewBases)> makeRender;
    // The thumbnail queue, given the catalog and the render service.
    std::function<std::unique_ptr<ThumbnailRequests>(Catalog&, RenderCaches&)> makeThumbnails;
    // The device watcher's backends; empty: none (no cards, no cameras).
    std::function<DeviceWatcherServices(MainExecutor&, TaskPool&)> deviceServices;
    std::function<std::unique_ptr<SmartTripImport>()> makeSmartImport;
    // The phone link server, given the catalog.
    std::function<std::unique_ptr<PhoneLinkServer>(Catalog&)> makeSyncServer;

    // The handoff folder's store, shared so its completions may outlive the model (they then
    // find no model and do nothing). Null: the folder is unavailable.
    std::shared_ptr<RAWHandoffStore> handoffStore;
    // Replaces the model's own write-back to the handoff store; empty: the store is written.
    std::function<void(AppModel&, const Uuid&)> writeHandoffRecipe;
    // Runs the benchmark when the user defaults ask for it; the last step of every launch.
    std::function<void(AppModel&)> runBenchmarkIfRequested;

    // The open and save panels; null: every panel comes back cancelled.
    std::shared_ptr<FilePanels> filePanels;
    // A stand-in for the AI Cull run (AppModel::runAICull), on the main executor; it must
    // clear the model's cullTask as its last act. Empty: the model's own run, with the scorer
    // below.
    std::function<void(AppModel&, std::vector<CatalogPhoto> photos, CullTask task)> runAICull;
    // The culling scorer (PhotoCullingScorer::score), called off the main thread once per
    // photo with the run's stop token; throws for a photo it cannot score (TaskCancelled when
    // stopped). Empty, and no stand-in either: the run ends at once and changes nothing.
    std::function<PhotoCullingScore(const std::filesystem::path&, std::stop_token)> scoreForCull;
    // The film look the scene analysis picks for the photo (RenderService::autoFilm), called
    // off the main thread; nothing when it picks none or cannot draft. Empty: never a look.
    std::function<std::optional<PhotoLook>(const CatalogPhoto&, std::stop_token)> autoFilm;
    // The on-device language model of the AI look edit; null: UnavailableLanguageModel.
    std::shared_ptr<LanguageModel> languageModel;
    // The AI look edit's preview, run on the task pool: the photo's original read and rendered
    // with the recipe as a draft (not interactive) at the given long edge, as 8-bit RGBA.
    // Throws when the original is missing or the render fails. Empty: no preview is sent.
    std::function<LanguageModelImage(const CatalogPhoto&, const LookRecipe&, double maximumEdge, std::stop_token)>
        renderAILookPreview;
};

}  // namespace quorvel
