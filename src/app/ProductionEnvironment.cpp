#include "app/ProductionEnvironment.hpp"

#include <exception>
#include <memory>
#include <mutex>

#include "import/DeviceWatcher.hpp"
#include "intelligence/PhotoCullingScorer.hpp"
#include "link/ListeningMacSyncServer.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

namespace quorvel {

namespace {

// The renderer the render service will own; until that service lands, the model reaches
// only its caches.
class RendererCaches final : public RenderCaches {
public:
    explicit RendererCaches(bool cachesPreviewBases) { renderer_.cachesPreviewBases = cachesPreviewBases; }
    void purgeCaches() override { renderer_.purgeCaches(); }

private:
    LookRenderer renderer_;
};

// The render service Auto Film asks, made on first use (loading the face model takes a while);
// without the face model it chooses without faces.
class AutoFilmService {
public:
    explicit AutoFilmService(UserDefaults& defaults) : defaults_(&defaults) {}
    std::optional<PhotoLook> choose(const CatalogPhoto& photo, std::stop_token stop) {
        std::call_once(made_, [this] {
            std::shared_ptr<const VisionService> vision;
            try {
                vision = std::make_shared<DlibVisionService>();
            } catch (const std::exception&) {
            }
            // The user defaults outlive the model and everything it runs.
            service_ = std::make_unique<RenderService>(std::make_shared<LookRenderer>(), std::move(vision),
                                                       std::shared_ptr<const UserDefaults>(defaults_, [](const UserDefaults*) {}));
        });
        return service_->autoFilm(photo, stop);
    }

private:
    UserDefaults* defaults_;
    std::once_flag made_;
    std::unique_ptr<RenderService> service_;
};

}  // namespace

AppModelEnvironment productionEnvironment(UserDefaults& defaults, MainExecutor& executor) {
    AppModelEnvironment environment;
    environment.defaults = &defaults;
    environment.executor = &executor;
    environment.clock = &SteadyClock::shared();
    environment.makeRender = [](bool cachesPreviewBases) {
        return std::make_unique<RendererCaches>(cachesPreviewBases);
    };
    environment.deviceServices = [](MainExecutor& main, TaskPool& pool) {
        return DeviceWatcher::systemServices(main, pool);
    };
    environment.makeSyncServer = listeningMacSyncServerFactory(executor, defaults);
    environment.scoreForCull = [](const std::filesystem::path& path, std::stop_token stop) {
        return PhotoCullingScorer::shared().score(path, stop);
    };
    environment.autoFilm = [service = std::make_shared<AutoFilmService>(defaults)](const CatalogPhoto& photo,
                                                                                   std::stop_token stop) {
        return service->choose(photo, stop);
    };
    return environment;
}

}  // namespace quorvel
