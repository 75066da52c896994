#pragma once
// Recording fakes of the application model's services, and a harness that builds the model
// on in-memory user defaults, a manual executor and a temporary library. Every service writes
// what happened to one shared log, so tests can check the order across services.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestCatalog.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "link/PhoneLinkServer.hpp"
#include "import/DeviceWatcher.hpp"
#include "intelligence/SmartTripImport.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel::testing {

using EventLog = std::vector<std::string>;

class RecordingRenderCaches final : public RenderCaches {
public:
    explicit RecordingRenderCaches(int& purges) : purges_(purges) {}
    void purgeCaches() override { ++purges_; }

private:
    int& purges_;
};

class RecordingThumbnails final : public ThumbnailRequests {
public:
    explicit RecordingThumbnails(std::vector<std::vector<Uuid>>& requests) : requests_(requests) {}
    void enqueue(const std::vector<Uuid>& ids) override { requests_.push_back(ids); }

private:
    std::vector<std::vector<Uuid>>& requests_;
};

class RecordingSyncServer final : public PhoneLinkServer {
public:
    explicit RecordingSyncServer(EventLog& log) : log_(log) {}
    void start() override { log_.push_back("link"); }
    void stop() override {}
    void setEnabled(bool) override {}
    void makeNewCode() override {}
    // What a received photo does: the catalog changed it.
    void receivePhoto(const Uuid& id) const { notifyPhotoChanged(id); }

private:
    EventLog& log_;
};

class RecordingSmartImport final : public SmartTripImport {
public:
    // The photos waiting for analysis, and whether a task runs and was cancelled.
    std::vector<Uuid> pending;
    bool taskRunning = false;
    bool taskCancelled = false;

    const std::optional<std::string>& progress() const override { return progress_; }
    void stopAnalysis() override {
        pending.clear();
        if (taskRunning) taskCancelled = true;
    }
    void setProgress(std::optional<std::string> text) {
        progress_ = std::move(text);
        progressDidChange.send();
    }

private:
    std::optional<std::string> progress_;
};

// The device watcher's mount watch, started by DeviceWatcher::start().
class RecordingMountChanges final : public MountChangeSource {
public:
    explicit RecordingMountChanges(EventLog& log) : log_(log) {}
    void start(OnChange) override { log_.push_back("watcher"); }
    void stop() override {}

private:
    EventLog& log_;
};

class EmptyMountTable final : public MountTable {
public:
    std::vector<MountEntry> mountedVolumes() override { return {}; }
};

// Panels the test answers: each request is recorded, and the panel stays open until the test
// chooses or cancels, as a real one stays open after show() returned.
class ScriptedFilePanels final : public FilePanels {
public:
    std::vector<FilePanelRequest> requests;

    void show(FilePanelRequest request, Completion done) override {
        requests.push_back(std::move(request));
        open_ = std::move(done);
    }
    bool isOpen() const { return static_cast<bool>(open_); }
    // Closes the open panel with these locations; none is a cancel.
    void choose(std::vector<std::filesystem::path> chosen) { std::exchange(open_, {})(std::move(chosen)); }
    void cancel() { choose({}); }

private:
    Completion open_;
};

// An AI Cull run handed to the environment's runner; it stays pending until the test ends it.
struct CullRun {
    std::vector<Uuid> ids;
    CullTask task;
};

struct ModelHarness {
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    // After the executor, so its workers have stopped posting before the executor goes.
    TaskPool pool{2};
    TempLibrary library;
    EventLog log;
    std::optional<bool> renderCaching;  // what the render factory was given
    int purges = 0;
    std::vector<std::vector<Uuid>> thumbnailRequests;
    std::vector<std::pair<Uuid, double>> handoffWrites;  // photo, executor time
    std::vector<std::optional<Uuid>> benchmarkRuns;       // the active photo at each run
    RecordingSyncServer* syncServer = nullptr;
    RecordingSmartImport* smartImport = nullptr;
    std::shared_ptr<ScriptedFilePanels> panels = std::make_shared<ScriptedFilePanels>();
    std::vector<CullRun> cullRuns;
    std::unique_ptr<AppModel> model;

    std::filesystem::path libraryFolder() const { return library.path() / "Library"; }
    void useLibraryFolder() { defaults.setString("libraryPath", libraryFolder().string()); }

    AppModelEnvironment environment() {
        AppModelEnvironment env;
        env.defaults = &defaults;
        env.executor = &executor;
        env.clock = &executor.clock();
        env.now = [] { return day(2025, 6, 1); };
        env.taskPool = &pool;
        env.makeRender = [this](bool caching) {
            renderCaching = caching;
            return std::make_unique<RecordingRenderCaches>(purges);
        };
        env.makeThumbnails = [this](Catalog&, RenderCaches&) {
            return std::make_unique<RecordingThumbnails>(thumbnailRequests);
        };
        env.deviceServices = [this](MainExecutor&, TaskPool&) {
            DeviceWatcherServices services;
            services.mounts = std::make_shared<EmptyMountTable>();
            services.mountChanges = std::make_unique<RecordingMountChanges>(log);
            services.cameraBackend = std::make_shared<NullCameraBackend>();
            return services;
        };
        env.makeSmartImport = [this] {
            auto fake = std::make_unique<RecordingSmartImport>();
            smartImport = fake.get();
            return fake;
        };
        env.makeSyncServer = [this](Catalog&) {
            auto fake = std::make_unique<RecordingSyncServer>(log);
            syncServer = fake.get();
            return fake;
        };
        env.writeHandoffRecipe = [this](AppModel&, const Uuid& id) { handoffWrites.emplace_back(id, executor.now()); };
        env.runBenchmarkIfRequested = [this](AppModel& m) {
            log.push_back("benchmark");
            benchmarkRuns.push_back(m.activeID());
        };
        env.filePanels = panels;
        env.runAICull = [this](AppModel&, std::vector<CatalogPhoto> photos, CullTask task) {
            CullRun run{.ids = {}, .task = std::move(task)};
            for (const CatalogPhoto& photo : photos) run.ids.push_back(photo.id);
            cullRuns.push_back(std::move(run));
        };
        return env;
    }

    AppModel& make() {
        model = std::make_unique<AppModel>(environment());
        return *model;
    }

    // A launched model on the harness's library holding `count` photos captured on
    // consecutive days from 1 March 2025, so capture order is the visible order. Their ids.
    std::vector<Uuid> launchWithPhotos(int count) {
        useLibraryFolder();
        make().launch();
        std::vector<CatalogPhoto> photos;
        std::vector<Uuid> ids;
        for (int i = 0; i < count; ++i) {
            CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(i) + ".dng");
            p.captureDate = day(2025, 3, 1 + i);
            photos.push_back(p);
            ids.push_back(p.id);
        }
        model->catalog().addPhotos(photos, Uuid::random(), false);
        return ids;
    }
};

}  // namespace quorvel::testing
