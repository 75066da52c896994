#include "app/ProductionEnvironment.hpp"

#include <memory>

#include "import/DeviceWatcher.hpp"
#include "link/ListeningMacSyncServer.hpp"
#include "link/RAWHandoffStore.hpp"
#include "platform/concurrency/Clock.hpp"
#include "render/LookRenderer.hpp"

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
    environment.handoffStore = std::make_shared<RAWHandoffStore>(
        RAWHandoffServices{.executor = &executor, .defaults = &defaults, .conflictVersions = nullptr});
    return environment;
}

}  // namespace quorvel
