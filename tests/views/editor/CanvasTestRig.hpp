#pragma once
// A canvas controller on a real model: a fixture library opened by AppModel on a
// ManualExecutor, and either the fake renderer (completion order in the test's hands) or
// the real render service.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "views/editor/PhotoCanvasController.hpp"
#include "views/support/FakeEditorRenderer.hpp"
#include "views/support/LibraryFixture.hpp"

namespace quorvel::testing {

// The render service as the program builds it, without face detection.
class TestRenderCaches final : public RenderCaches {
public:
    explicit TestRenderCaches(UserDefaults& defaults)
        : service_(std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr,
                                                   std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(),
                                                                                       &defaults))) {}
    void purgeCaches() override { service_->renderer->purgeCaches(); }
    std::shared_ptr<const RenderService> renderService() const override { return service_; }

private:
    std::shared_ptr<const RenderService> service_;
};

// The model's thumbnail queue as a record of what it was handed; renders nothing.
class RecordedThumbnails final : public ThumbnailRequests {
public:
    explicit RecordedThumbnails(std::shared_ptr<std::vector<Uuid>> queued) : queued_(std::move(queued)) {}
    void enqueue(const std::vector<Uuid>& ids) override { queued_->insert(queued_->end(), ids.begin(), ids.end()); }

private:
    std::shared_ptr<std::vector<Uuid>> queued_;
};

struct CanvasRig {
    LibraryFixture library;
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<FakeEditorRenderer> fake;
    std::unique_ptr<PhotoCanvasController> canvas;
    // Every photo handed to the model's thumbnail queue, in order.
    std::shared_ptr<std::vector<Uuid>> queuedThumbnails = std::make_shared<std::vector<Uuid>>();

    // With `realRenderer` the model's render service draws; otherwise the fake.
    explicit CanvasRig(LibraryFixtureOptions options, bool realRenderer = false) : library(std::move(options)) {
        defaults.setString("libraryPath", library.libraryFolder().string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        environment.clock = &executor.clock();
        environment.makeThumbnails = [queued = queuedThumbnails](Catalog&, RenderCaches&) {
            return std::make_unique<RecordedThumbnails>(queued);
        };
        if (realRenderer) {
            environment.makeRender = [this](bool) { return std::make_unique<TestRenderCaches>(defaults); };
        }
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        executor.drain();
        PhotoCanvasServices services;
        if (!realRenderer) {
            fake = std::make_shared<FakeEditorRenderer>();
            services.renderer = fake;
        }
        services.thermalState = [] { return ThermalState::nominal; };
        canvas = std::make_unique<PhotoCanvasController>(*model, std::move(services));
    }
    ~CanvasRig() {
        if (fake) fake->releaseAll();
        canvas.reset();
        settle([] { return false; }, std::chrono::milliseconds(50));
    }

    const CatalogPhoto& photo(int index) const { return library.photos().at(static_cast<std::size_t>(index)); }

    // Runs the executor until `done` holds (background work posts back from other threads);
    // false when it does not within `limit`.
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            executor.drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits for the fake's call `count` (1-based) and runs what is due.
    bool waitForCall(std::size_t count) {
        return settle([&] { return fake->callCount() >= count; });
    }

    // Opens photo `index` in a canvas of that size and scale.
    void open(int index, double width = 1200, double height = 800, double scale = 2) {
        model->select(photo(index).id);
        canvas->setPhotoID(photo(index).id);
        canvas->setCanvasSize(QSizeF(width, height));
        canvas->setScreenScale(scale);
        canvas->appear();
        executor.drain();
    }
    void setExposure(double exposure) {
        LookRecipe recipe = model->catalog().photo(model->activeID())->recipe;
        recipe.exposure = exposure;
        model->setRecipe(recipe);
    }
};

}  // namespace quorvel::testing
