/*
 * Connects the application model's hooks to the real services. The hooks share one small holder:
 * makeRender puts the render service there, and the preview, smart import and Auto Film hooks look
 * it up each time they run. They can therefore be set up before a renderer exists, but those that
 * need one work only after makeRender has been called. One lazily loaded detector goes to both
 * rendering and the smart import. The settings and the executor are held by plain reference or
 * pointer and must outlive everything made here.
 */
#include "app/ProductionEnvironment.hpp"

#include <iostream>
#include <memory>
#include <mutex>

#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "intelligence/PhotoCullingScorer.hpp"
#include "intelligence/SmartTripImportRunner.hpp"
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/RAWHandoffStore.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "render/ThumbnailQueue.hpp"

namespace quorvel {

namespace {

// Face and subject detection, its landmark model (about 100 MB) read on first use on a
// render thread, so launch does not wait for it. Without the model (a broken install) the
// program still runs: photos render, and steps that need faces or a person mask find none.
class LazyVisionService final : public VisionService {
public:
    // Without a detector the result is an empty list, so callers can't tell a missing model from a
    // picture without faces.
    std::vector<VisionFace> faces(const Image& image) const override {
        const VisionService* vision = loaded();
        return vision ? vision->faces(image) : std::vector<VisionFace>{};
    }
    // An empty optional stands for a missing detector, here and in the other mask methods.
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override {
        const VisionService* vision = loaded();
        return vision ? vision->personMask(image, quality) : std::nullopt;
    }
    std::optional<Image> foregroundMask(const Image& image) const override {
        const VisionService* vision = loaded();
        return vision ? vision->foregroundMask(image) : std::nullopt;
    }
    std::optional<Image> personMaskWithFaces(const Image& image, MaskQuality quality,
                                             const std::vector<VisionFace>& faces) const override {
        const VisionService* vision = loaded();
        return vision ? vision->personMaskWithFaces(image, quality, faces) : std::nullopt;
    }
    std::optional<Image> foregroundMaskWithFaces(const Image& image,
                                                 const std::vector<VisionFace>& faces) const override {
        const VisionService* vision = loaded();
        return vision ? vision->foregroundMaskWithFaces(image, faces) : std::nullopt;
    }

private:
    // The first caller loads the model while other threads that arrive meanwhile wait for it. A
    // VisionError is caught inside the call, so the load counts as done: the pointer stays null
    // and there is no second try until the program restarts. An exception of another type would
    // pass to the caller and leave the flag open for a new attempt.
    const VisionService* loaded() const {
        std::call_once(once_, [this] {
            try {
                vision_ = std::make_unique<DlibVisionService>();
            } catch (const VisionError& error) {
                std::cerr << "quorvel: face and subject detection is off: " << error.what() << '\n';
            }
        });
        return vision_.get();
    }

    // Mutable because the const detection methods trigger the load. The pointer is written only
    // inside call_once, so reading it afterwards needs no lock.
    mutable std::once_flag once_;
    mutable std::unique_ptr<VisionService> vision_;
};

// The one render service of the program; the model reaches its renderer's caches.
class ServiceCaches final : public RenderCaches {
public:
    explicit ServiceCaches(std::shared_ptr<const RenderService> renderService) : service(std::move(renderService)) {}
    void purgeCaches() override { service->renderer->purgeCaches(); }
    std::shared_ptr<const RenderService> renderService() const override { return service; }

    // Public because makeThumbnails takes the service from here. It is fixed for the life of this
    // object, even if makeRender runs again.
    const std::shared_ptr<const RenderService> service;
};

// Passes the model's requests on to a ThumbnailQueue that it owns, so the queue ends with this
// object. The catalog is taken by reference.
class QueuedThumbnails final : public ThumbnailRequests {
public:
    QueuedThumbnails(Catalog& catalog, std::shared_ptr<const RenderService> service)
        : queue_(catalog, std::move(service)) {}
    void enqueue(const std::vector<Uuid>& ids) override { queue_.enqueue(ids); }
    int pending() const override { return queue_.pending(); }
    Connection observePending(std::function<void(int)> changed) override {
        return queue_.pendingDidChange.connect(std::move(changed));
    }
    void prioritize(const std::vector<Uuid>& ids) override { queue_.prioritize(ids); }

private:
    ThumbnailQueue queue_;
};

// Filled by makeRender, which the model calls first; the other services share it.
struct SharedRenderService {
    // Null until makeRender has run; users must check it.
    std::shared_ptr<const RenderService> service;
};

}  // namespace

AppModelEnvironment productionEnvironment(UserDefaults& defaults, MainExecutor& executor,
                                          std::function<std::shared_ptr<const RenderService>()>* renderService) {
    AppModelEnvironment environment;
    environment.defaults = &defaults;
    environment.executor = &executor;
    environment.clock = &SteadyClock::shared();
    auto shared = std::make_shared<SharedRenderService>();
    // The function keeps the holder alive and looks inside at each call, so it may be handed out
    // before the service exists.
    if (renderService) *renderService = [shared] { return shared->service; };
    // The defaults outlive the model and so every service it makes: held without ownership.
    const std::shared_ptr<const UserDefaults> sharedDefaults(std::shared_ptr<void>(), &defaults);
    // One detector for rendering and the smart import, so its model is read once.
    const std::shared_ptr<const VisionService> lazyVision = std::make_shared<LazyVisionService>();
    // Builds the renderer and its service, then publishes the service in the holder. A second call
    // replaces it there, while earlier owners keep theirs.
    environment.makeRender = [shared, sharedDefaults, lazyVision](bool cachesPreviewBases) {
        // A local copy, because the captured pointer is const in this lambda and could not be
        // moved into the service below.
        std::shared_ptr<const VisionService> vision = lazyVision;
        auto renderer = LookRenderer::makeProduction(vision);
        // Set before the renderer is moved into the service, which offers it to others from then
        // on.
        renderer->cachesPreviewBases = cachesPreviewBases;
        shared->service = std::make_shared<RenderService>(std::move(renderer), std::move(vision), sharedDefaults);
        return std::make_unique<ServiceCaches>(shared->service);
    };
    // The cast is unchecked: the caches passed in must be the object that makeRender returned.
    // Another RenderCaches type would be undefined behaviour.
    environment.makeThumbnails = [](Catalog& catalog, RenderCaches& caches) -> std::unique_ptr<ThumbnailRequests> {
        return std::make_unique<QueuedThumbnails>(catalog, static_cast<ServiceCaches&>(caches).service);
    };
    environment.renderAILookPreview = [shared](const CatalogPhoto& photo, const LookRecipe& recipe,
                                               double maximumEdge, std::stop_token stop) {
        // A copy of the pointer keeps this service alive for the whole render, even if the holder
        // gets a new one meanwhile.
        const auto service = shared->service;
        if (!service) throw std::runtime_error("The renderer is not running.");
        DraftPreview preview =
            service->renderer->draftPreview(service->capturedPhoto(photo), recipe, maximumEdge, false, stop);
        return LanguageModelImage{std::move(preview.rgba), preview.pixelWidth, preview.pixelHeight};
    };
    // No on-device language model here: the keyword rule chooses every smart-import preset.
    environment.makeSmartImport = [shared, lazyVision, &executor]() -> std::unique_ptr<SmartTripImport> {
        SmartImport::AnalysisServices services{lazyVision, std::make_shared<UnavailableLanguageModel>(),
                                               makeLibRawDecoder()};
        return std::make_unique<SmartTripImportRunner>(
            executor, TaskPool::shared(), SmartTripImportRunner::analysis(std::move(services)),
            [shared](const CatalogPhoto& photo) {
                // Looked up when a photo is needed, not when the runner is made, so the runner can
                // be created before the renderer.
                const auto service = shared->service;
                if (!service) throw std::runtime_error("The renderer is not running.");
                return service->capturedPhoto(photo);
            });
    };
    environment.deviceServices = [](MainExecutor& main, TaskPool& pool) {
        return DeviceWatcher::systemServices(main, pool);
    };
    environment.makeSyncServer = listeningPhoneLinkServerFactory(executor, defaults);
    // Needs no render service, so culling scores don't depend on makeRender.
    environment.scoreForCull = [](const std::filesystem::path& path, std::stop_token stop) {
        return PhotoCullingScorer::shared().score(path, stop);
    };
    environment.autoFilm = [shared](const CatalogPhoto& photo, std::stop_token stop) -> std::optional<PhotoLook> {
        const auto service = shared->service;
        // Without a renderer there is just no suggestion, unlike the preview and smart import
        // hooks, which throw.
        if (!service) return std::nullopt;
        return service->autoFilm(photo, stop);
    };
    // Made at once, not on demand like the services behind the make hooks, and it keeps pointers
    // to the executor and settings.
    environment.handoffStore = std::make_shared<RAWHandoffStore>(
        RAWHandoffServices{.executor = &executor, .defaults = &defaults, .conflictVersions = nullptr});
    return environment;
}

}  // namespace quorvel
