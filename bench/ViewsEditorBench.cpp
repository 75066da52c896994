// The editor canvas's live preview, end to end: PhotoCanvasController under a Qt event loop
// with the real AppModel, render service and preview scheduler, a 1200 x 800 pt canvas at
// scale 2 (2560-px drafts at rest, 1280 px while dragging), on a generated 24 MP JPEG and a
// generated 24 MP DNG.
//
// References measured in the same run, per photo:
// - t_drag: the render of one 1280-px interactive tick of the drag on a warm base;
// - t_rest: one 2560-px render at rest;
// - pass: a one-thread memcpy of the 2560-px preview's bytes.
// Rows (each one drag of one edit, ticks at 60 Hz of wall time):
// - Exposure / Temperature / Contrast (exposure and temperature act after a RAW's cached
//   neutral base; contrast rebuilds the adjustment cube every tick): 120 ticks. The renderer
//   is made as the program makes it, with the preview base cache.
//   drafts_frac = drafts applied per second x t_drag (1 = every tick the renderer could
//   finish was shown; goal >= 0.7); latency_frac = commit to the committed 2560-px preview
//   over t_drag + t_rest (goal <= 1); latency_passes = the same latency in memcpy passes.
//   The ...StopEveryTick rows stop the render in flight on every key change instead.
//   captured_ms and canvas_draft_ms: the canvas's own work per render, resolving the original
//   and rendering a drag draft (beside t_drag, the same draft rendered alone); faults_per_draft:
//   the process's minor page faults during the drag over the drafts shown. "by step" splits
//   one tick and one render at rest by the renderer's steps; the last step runs to the bitmap.
// - Crop: 60 crop changes with the crop tool on; renders_started (goal 2) and latency.
// - Exposure100: the exposure drag at 100 % (full 24 MP renders): rate and latency, no goal.
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "catalog/Catalog.hpp"
#include "platform/base/Date.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TestImages.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/editor/PhotoCanvasController.hpp"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

class BenchRenderCaches final : public RenderCaches {
public:
    explicit BenchRenderCaches(std::shared_ptr<const RenderService> service) : service_(std::move(service)) {}
    void purgeCaches() override { service_->renderer->purgeCaches(); }
    std::shared_ptr<const RenderService> renderService() const override { return service_; }

private:
    std::shared_ptr<const RenderService> service_;
};

// Counts the renders the canvas starts, and the time its work spends resolving the original
// and rendering drafts, so a row shows where a tick's time goes besides the renderer.
class CountingRenderer final : public EditorRenderer {
public:
    explicit CountingRenderer(std::shared_ptr<EditorRenderer> inner) : inner_(std::move(inner)) {}
    CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token stop) const override {
        const double start = monotonicSeconds();
        CapturedPhoto captured = inner_->capturedPhoto(photo, stop);
        add(capturedSeconds, monotonicSeconds() - start);
        return captured;
    }
    DraftPreview draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double edge, bool interactive,
                              std::stop_token stop) const override {
        ++started;
        const double start = monotonicSeconds();
        DraftPreview draft = inner_->draftPreview(photo, recipe, edge, interactive, stop);
        if (interactive) {
            add(draftSeconds, monotonicSeconds() - start);
            ++drafts;
        }
        return draft;
    }
    DraftPreview fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                  std::stop_token stop) const override {
        ++started;
        return inner_->fullImagePreview(photo, recipe, stop);
    }
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe, double edge,
                                            std::stop_token stop) const override {
        return inner_->thumbnailJPEG(photo, recipe, edge, stop);
    }
    mutable std::atomic<int> started{0};
    mutable std::atomic<int> drafts{0};  // interactive drafts finished
    mutable std::atomic<double> capturedSeconds{0};
    mutable std::atomic<double> draftSeconds{0};

private:
    static void add(std::atomic<double>& total, double seconds) {
        double now = total.load();
        while (!total.compare_exchange_weak(now, now + seconds)) {
        }
    }
    std::shared_ptr<EditorRenderer> inner_;
};

struct Library {
    fs::path root = fs::temp_directory_path() / ("quorvel-views-editor-bench-" + std::to_string(::getpid()));
    CatalogPhoto jpeg;
    CatalogPhoto dng;

    Library() {
        fs::create_directories(root / "Originals");
        jpeg = write("IMG_1000.JPG", testing::makeJpeg(testing::JpegOptions(6000, 4000, 90)), CaptureFormat::processed);
        testing::DngOptions o;
        o.width = 6000;
        o.height = 4000;
        o.patchColumns = 6;
        o.patchRows = 4;
        dng = write("RAW_1001.DNG", testing::makeDng(o), CaptureFormat::bayerRAW);
        ManualExecutor executor;
        CatalogServices services;
        services.executor = &executor;
        Catalog catalog(std::move(services), root / "Library");
        catalog.load();
        catalog.addPhotos({jpeg, dng}, Uuid::random(), false);
        catalog.flush();
        catalog.closeStore();
        executor.drain();
    }
    ~Library() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    CatalogPhoto write(const std::string& name, const testing::Bytes& bytes, CaptureFormat format) {
        CatalogPhoto photo;
        photo.filename = name;
        photo.path = (root / "Originals" / name).string();
        std::ofstream(photo.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        photo.fileSize = std::int64_t(bytes.size());
        photo.format = format;
        photo.pixelWidth = 6000;
        photo.pixelHeight = 4000;
        photo.importedAt = Date::now();
        photo.captureDate = photo.importedAt;
        return photo;
    }
};

struct Program {
    Library library;
    InMemoryUserDefaults defaults;
    QtMainExecutor executor;
    std::shared_ptr<const RenderService> service;
    std::unique_ptr<AppModel> model;

    Program() {
        defaults.setString("libraryPath", (library.root / "Library").string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        // As the program makes it: with the preview base cache unless the defaults turn it off,
        // so a RAW drag tick starts from the cached neutral base instead of decoding again.
        environment.makeRender = [this](bool cachesPreviewBases) {
            auto renderer = LookRenderer::makeProduction(nullptr);
            renderer->cachesPreviewBases = cachesPreviewBases;
            service = std::make_shared<RenderService>(
                std::move(renderer), nullptr, std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(), &defaults));
            return std::make_unique<BenchRenderCaches>(service);
        };
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        pump(0.05);
    }

    static void pump(double seconds) {
        const double end = monotonicSeconds() + seconds;
        do {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        } while (monotonicSeconds() < end);
    }
    template <class Done>
    static bool pumpUntil(Done done, double limit = 120) {
        const double end = monotonicSeconds() + limit;
        while (!done()) {
            if (monotonicSeconds() > end) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

// Made on first use and ended in main, before the event loop's application object.
std::unique_ptr<Program> theProgram;
Program& program() {
    if (!theProgram) theProgram = std::make_unique<Program>();
    return *theProgram;
}

// The process's minor page faults so far (all threads).
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

enum class Drag { exposure, temperature, contrast, crop };

LookRecipe tick(const LookRecipe& base, Drag drag, int i) {
    LookRecipe recipe = base;
    switch (drag) {
    case Drag::exposure: recipe.exposure = 0.01 * (i + 1); break;
    case Drag::temperature: {
        LookAdjustments adjustments = recipe.adjustments.value_or(LookAdjustments{});
        adjustments.temperature = 0.5 * (i + 1);
        recipe.adjustments = adjustments;
        break;
    }
    case Drag::contrast: {
        LookAdjustments adjustments = recipe.adjustments.value_or(LookAdjustments{});
        adjustments.contrast = 0.5 * (i + 1);
        recipe.adjustments = adjustments;
        break;
    }
    case Drag::crop: recipe.crop = CropBox{0.1 + 0.002 * i, 0.1, 0.6, 0.6, 0, 0, false}; break;
    }
    return recipe;
}

struct References {
    double tDrag = 0;
    double tRest = 0;
    double pass = 0;
};

// One render split by the renderer's steps, in ms; the last step runs to the finished bitmap.
std::string stepSplit(const CapturedPhoto& captured, const LookRecipe& warm, const LookRecipe& recipe, double edge,
                      bool interactive) {
    // A renderer of its own, so the observer never races a render of the program's renderer.
    auto renderer = LookRenderer::makeProduction(nullptr);
    renderer->cachesPreviewBases = true;
    renderer->draftPreview(captured, warm, edge, true);
    std::vector<std::pair<std::string, double>> steps;
    double last = monotonicSeconds();
    renderer->stepObserver = [&](std::string_view name) {
        const double now = monotonicSeconds();
        if (!steps.empty()) steps.back().second = now - last;
        last = now;
        steps.emplace_back(std::string(name), 0.0);
    };
    const double start = monotonicSeconds();
    benchmark::DoNotOptimize(renderer->draftPreview(captured, recipe, edge, interactive));
    const double end = monotonicSeconds();
    renderer->stepObserver = {};
    if (!steps.empty()) steps.back().second = end - last;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms =", (end - start) * 1e3);
    std::string out = text;
    for (const auto& [name, seconds] : steps) {
        std::snprintf(text, sizeof text, " %s %.1f", name.c_str(), seconds * 1e3);
        out += text;
    }
    return out;
}

// t_drag, t_rest and the memcpy pass for one photo and drag, on the program's renderer.
References references(const CatalogPhoto& photo, Drag drag) {
    const auto& renderer = *program().service->renderer;
    const CapturedPhoto captured = program().service->capturedPhoto(photo);
    const LookRecipe base = photo.recipe;
    renderer.draftPreview(captured, tick(base, drag, 0), 1280, true);  // warm the base
    std::vector<double> drags;
    for (int i = 1; i <= 5; ++i) {
        const double start = monotonicSeconds();
        benchmark::DoNotOptimize(renderer.draftPreview(captured, tick(base, drag, i * 7), 1280, true));
        drags.push_back(monotonicSeconds() - start);
    }
    std::vector<double> rests;
    DraftPreview rest;
    for (int i = 0; i < 3; ++i) {
        const double start = monotonicSeconds();
        rest = renderer.draftPreview(captured, tick(base, drag, 50 + i), 2560, false);
        rests.push_back(monotonicSeconds() - start);
    }
    std::vector<std::uint8_t> copy(rest.rgba.size());
    std::vector<double> passes;
    for (int i = 0; i < 20; ++i) {
        const double start = monotonicSeconds();
        std::memcpy(copy.data(), rest.rgba.data(), rest.rgba.size());
        benchmark::ClobberMemory();
        passes.push_back(monotonicSeconds() - start);
    }
    std::printf("  by step: tick %s\n           rest %s\n",
                stepSplit(captured, tick(base, drag, 0), tick(base, drag, 30), 1280, true).c_str(),
                stepSplit(captured, tick(base, drag, 0), tick(base, drag, 60), 2560, false).c_str());
    return {median(drags), median(rests), median(passes)};
}

void dragRow(benchmark::State& state, bool dng, Drag drag, bool live, bool atActualSize, int ticks) {
    Program& p = program();
    const CatalogPhoto photo = *p.model->catalog().photo(dng ? p.library.dng.id : p.library.jpeg.id);
    const References ref = references(photo, drag == Drag::crop ? Drag::exposure : drag);
    for (auto _ : state) {
        p.model->select(photo.id);
        p.model->setWorkspace(Workspace::edit);
        EditSessionState& edit = *p.model->editState();
        edit.setCanvasTool(drag == Drag::crop ? ActiveEditCanvasTool::crop : ActiveEditCanvasTool::none);
        if (atActualSize) {
            p.model->zoomToActualSize();
        } else {
            p.model->zoomToFit();
        }
        auto renderer = std::make_shared<CountingRenderer>(ServiceEditorRenderer::of(*p.model));
        PhotoCanvasServices services;
        services.renderer = renderer;
        services.thermalState = [] { return ThermalState::nominal; };
        services.liveDragPreviews = live;
        auto canvas = std::make_unique<PhotoCanvasController>(*p.model, services);
        canvas->setPhotoID(photo.id);
        canvas->setCanvasSize(QSizeF(1200, 800));
        canvas->setScreenScale(2);
        canvas->appear();
        if (!Program::pumpUntil([&] { return canvas->hasDraft() && !canvas->rendering(); })) {
            state.SkipWithError("no first preview");
            return;
        }
        int drafts = 0;
        QObject::connect(canvas.get(), &PhotoCanvasController::draftChanged, [&] { ++drafts; });
        const int startedBefore = renderer->started;
        const LookRecipe base = p.model->catalog().photo(photo.id)->recipe;

        p.model->beginRecipeEdit();
        const long faultsBefore = minorFaults();
        const double dragStart = monotonicSeconds();
        for (int i = 0; i < ticks; ++i) {
            p.model->setRecipe(tick(base, drag, i + 1));
            Program::pumpUntil([&] { return monotonicSeconds() >= dragStart + (i + 1) / 60.0; });
        }
        const int draftsInDrag = drafts;
        const double faultsPerDraft = double(minorFaults() - faultsBefore) / std::max(draftsInDrag, 1);
        const double commitAt = monotonicSeconds();
        const double dragSeconds = commitAt - dragStart;
        p.model->commitRecipeEdit();
        const int draftsBeforeCommit = drafts;
        const bool settled = Program::pumpUntil([&] {
            const auto& key = canvas->renderKey();
            return drafts > draftsBeforeCommit && key && !key->interactive && !canvas->rendering();
        });
        const double latency = monotonicSeconds() - commitAt;
        if (!settled) state.SkipWithError("no committed preview");
        state.SetIterationTime(dragSeconds + latency);

        const double rate = draftsInDrag / dragSeconds;
        state.counters["t_drag_ms"] = ref.tDrag * 1e3;
        state.counters["t_rest_ms"] = ref.tRest * 1e3;
        state.counters["pass_ms"] = ref.pass * 1e3;
        state.counters["drafts_per_s"] = rate;
        state.counters["drafts_frac"] = rate * ref.tDrag;
        state.counters["latency_ms"] = latency * 1e3;
        state.counters["latency_frac"] = latency / (ref.tDrag + ref.tRest);
        state.counters["latency_passes"] = latency / ref.pass;
        state.counters["renders_started"] = renderer->started - startedBefore;
        const int rendered = std::max(renderer->drafts.load(), 1);
        const double capturedMs = renderer->capturedSeconds.load() / std::max(renderer->started.load(), 1) * 1e3;
        const double draftMs = renderer->draftSeconds.load() / rendered * 1e3;
        state.counters["captured_ms"] = capturedMs;
        state.counters["canvas_draft_ms"] = draftMs;
        state.counters["faults_per_draft"] = faultsPerDraft;
        std::printf("%s %s%s%s: %d drafts in %.2f s (%.1f/s, %.2f of 1/t_drag), latency %.0f ms = %.2f (t_drag + "
                    "t_rest) = %.0f passes; renders started %d; t_drag %.0f ms, t_rest %.0f ms, pass %.2f ms\n",
                    dng ? "DNG" : "JPEG",
                    drag == Drag::exposure      ? "exposure"
                    : drag == Drag::temperature ? "temperature"
                    : drag == Drag::contrast    ? "contrast"
                                                : "crop",
                    atActualSize ? " at 100 %" : "", live ? "" : " (stop every tick)", draftsInDrag, dragSeconds,
                    rate, rate * ref.tDrag, latency * 1e3, latency / (ref.tDrag + ref.tRest), latency / ref.pass,
                    renderer->started - startedBefore, ref.tDrag * 1e3, ref.tRest * 1e3, ref.pass * 1e3);
        std::printf("  per render in the canvas: original resolved in %.0f ms, drag draft rendered in %.0f ms; "
                    "%.0f minor page faults per draft shown in the drag\n",
                    capturedMs, draftMs, faultsPerDraft);
        std::fflush(stdout);

        canvas.reset();
        Program::pump(0.5);  // the stopped render in flight ends before the next row
        p.model->setRecipe(base);
        p.model->editState()->setCanvasTool(ActiveEditCanvasTool::none);
        p.model->zoomToFit();
    }
}

void registerRows() {
    for (bool dng : {false, true}) {
        const std::string format = dng ? "Dng" : "Jpeg";
        auto add = [&](const std::string& name, Drag drag, bool live, bool actual, int ticks) {
            benchmark::RegisterBenchmark(("BM_" + format + name).c_str(),
                                         [=](benchmark::State& s) { dragRow(s, dng, drag, live, actual, ticks); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("ExposureDrag", Drag::exposure, true, false, 120);
        add("TemperatureDrag", Drag::temperature, true, false, 120);
        add("ContrastDrag", Drag::contrast, true, false, 120);
        add("ExposureDragStopEveryTick", Drag::exposure, false, false, 120);
        add("ContrastDragStopEveryTick", Drag::contrast, false, false, 120);
        add("CropDrag", Drag::crop, true, false, 60);
        add("ExposureDrag100", Drag::exposure, true, true, 120);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theProgram.reset();
    return 0;
}
