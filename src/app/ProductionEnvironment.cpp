#include "app/ProductionEnvironment.hpp"

#include <iostream>
#include <memory>

#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "link/ListeningMacSyncServer.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "render/ThumbnailQueue.hpp"

namespace quorvel {

namespace {

// Without the landmark model (a broken install) the program still runs: photos render, and
// steps that need faces or a person mask find none.
class NoVisionService final : public VisionService {
public:
    std::vector<VisionFace> faces(const Image&) const override { return {}; }
    std::optional<Image> personMask(const Image&, MaskQuality) const override { return std::nullopt; }
    std::optional<Image> foregroundMask(const Image&) const override { return std::nullopt; }
};

std::shared_ptr<const VisionService> productionVision() {
    try {
        return std::make_shared<DlibVisionService>();
    } catch (const VisionError& error) {
        std::cerr << "quorvel: face and subject detection is off: " << error.what() << '\n';
        return std::make_shared<NoVisionService>();
    }
}

// The one render service of the program; the model reaches its renderer's caches.
class ServiceCaches final : public RenderCaches {
public:
    explicit ServiceCaches(std::shared_ptr<const RenderService> renderService) : service(std::move(renderService)) {}
    void purgeCaches() override { service->renderer->purgeCaches(); }

    const std::shared_ptr<const RenderService> service;
};

class QueuedThumbnails final : public ThumbnailRequests {
public:
    QueuedThumbnails(Catalog& catalog, std::shared_ptr<const RenderService> service)
        : queue_(catalog, std::move(service)) {}
    void enqueue(const std::vector<Uuid>& ids) override { queue_.enqueue(ids); }

private:
    ThumbnailQueue queue_;
};

// Filled by makeRender, which the model calls first; the other services share it.
struct SharedRenderService {
    std::shared_ptr<const RenderService> service;
};

}  // namespace

AppModelEnvironment productionEnvironment(UserDefaults& defaults, MainExecutor& executor) {
    AppModelEnvironment environment;
    environment.defaults = &defaults;
    environment.executor = &executor;
    environment.clock = &SteadyClock::shared();
    auto shared = std::make_shared<SharedRenderService>();
    // The defaults outlive the model and so every service it makes: held without ownership.
    const std::shared_ptr<const UserDefaults> sharedDefaults(std::shared_ptr<void>(), &defaults);
    environment.makeRender = [shared, sharedDefaults](bool cachesPreviewBases) {
        auto vision = productionVision();
        auto renderer = LookRenderer::makeProduction(vision);
        renderer->cachesPreviewBases = cachesPreviewBases;
        shared->service = std::make_shared<RenderService>(std::move(renderer), std::move(vision), sharedDefaults);
        return std::make_unique<ServiceCaches>(shared->service);
    };
    environment.makeThumbnails = [](Catalog& catalog, RenderCaches& caches) -> std::unique_ptr<ThumbnailRequests> {
        return std::make_unique<QueuedThumbnails>(catalog, static_cast<ServiceCaches&>(caches).service);
    };
    environment.renderAILookPreview = [shared](const CatalogPhoto& photo, const LookRecipe& recipe,
                                               double maximumEdge, std::stop_token stop) {
        const auto service = shared->service;
        if (!service) throw std::runtime_error("The renderer is not running.");
        DraftPreview preview =
            service->renderer->draftPreview(service->capturedPhoto(photo), recipe, maximumEdge, false, stop);
        return LanguageModelImage{std::move(preview.rgba), preview.pixelWidth, preview.pixelHeight};
    };
    environment.deviceServices = [](MainExecutor& main, TaskPool& pool) {
        return DeviceWatcher::systemServices(main, pool);
    };
    environment.makeSyncServer = listeningMacSyncServerFactory(executor, defaults);
    return environment;
}

}  // namespace quorvel
