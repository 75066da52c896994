#include "benchmark/Benchmark.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "benchmark/BenchmarkAwait.hpp"
#include "benchmark/BenchmarkPixels.hpp"
#include "benchmark/BenchmarkReport.hpp"
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "model/LookAdjustments.hpp"
#include "model/PhotoLook.hpp"
#include "platform/base/Date.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/files/FileOperations.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

namespace quorvel {

namespace {

using benchmark::CallbackAwaiter;
using benchmark::DetachedTask;
using benchmark::PoolAwaiter;

constexpr double kPreviewEdge = 2560;
constexpr double kInteractiveEdge = 1280;
constexpr int kTicks = 8;
constexpr int kSyntheticPhotos = 10'000;
constexpr double kSyntheticTimeBase = 1'700'000'000;
constexpr int kSaveRepetitions = 10;
constexpr std::size_t kSelectionSize = 50;
constexpr int kViewRepetitions = 20;

// Nothing to carry: the completion of an operation without a value.
struct Done {};

void exitNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// The recipe with some adjustments changed; neutral adjustments are stored as absent.
LookRecipe withAdjustments(LookRecipe recipe, const std::function<void(LookAdjustments&)>& edit) {
    LookAdjustments adjustments = recipe.adjustments.value_or(LookAdjustments::defaultValue());
    edit(adjustments);
    if (adjustments == LookAdjustments::defaultValue()) recipe.adjustments.reset();
    else recipe.adjustments = adjustments;
    return recipe;
}

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A 1:1 render's sRGB bitmap as the renderer's linear 3-channel picture.
Image linearPicture(const DraftPreview& preview) {
    const std::size_t pixels = std::size_t(preview.pixelWidth) * std::size_t(preview.pixelHeight);
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t p = 0; p < pixels; ++p)
        for (std::size_t c = 0; c < 3; ++c) rgb[p * 3 + c] = preview.rgba[p * 4 + c];
    return imaging::srgbDecoded(Image::fromInterleaved8(rgb.data(), preview.pixelWidth, preview.pixelHeight, 3,
                                                        std::size_t(preview.pixelWidth) * 3));
}

class Run {
public:
    Run(AppModel& model, BenchmarkRequest request, BenchmarkServices services)
        : model_(model),
          request_(std::move(request)),
          services_(std::move(services)),
          executor_(model.executor()),
          pool_(model.environment().taskPool ? *model.environment().taskPool : TaskPool::shared()) {}

    DetachedTask start();

private:
    template <class T>
    PoolAwaiter<T> onPool(std::function<T()> job) {
        return PoolAwaiter<T>(executor_, pool_, std::move(job));
    }
    // A render inside a timed span: its failure is dropped, its time counts.
    template <class F>
    auto ignoringFailure(F job) {
        return onPool<bool>([job = std::move(job)] {
            try {
                job();
                return true;
            } catch (...) {
                return false;
            }
        });
    }
    void record(std::string measure, std::string result) {
        recordBenchmarkRow(std::move(measure), std::move(result), rows_, services_.out);
    }
    // Writes the report and ends the process: 1 with the reason on stderr when it fails.
    void finish();

    AppModel& model_;
    BenchmarkRequest request_;
    BenchmarkServices services_;
    MainExecutor& executor_;
    TaskPool& pool_;
    BenchmarkRows rows_;
};

void Run::finish() {
    if (const auto error = writeBenchmarkReport(rows_, request_.report)) {
        const std::string line = "benchmark: report not written: " + error.message() + "\n";
        std::fwrite(line.data(), 1, line.size(), services_.err);
        std::fflush(services_.err);
        services_.exit(1);
        return;
    }
    services_.exit(0);
}

DetachedTask Run::start() {
    Catalog& catalog = model_.catalog();
    const std::shared_ptr<const RenderService> render = services_.render;
    const LookRenderer& renderer = *render->renderer;

    // 1. Import: the scan is not timed, the import is.
    ImportSession session(ImportSource::files({request_.input}), ImportServices{&executor_, &pool_});
    session.setCopyIntoLibrary(true);
    CallbackAwaiter<Done> scan(
        executor_, [&](std::function<void(Done)> done) { session.scan(catalog, [done] { done(Done{}); }); });
    co_await scan;
    CallbackAwaiter<std::vector<Uuid>> importing(
        executor_, [&](std::function<void(std::vector<Uuid>)> done) { session.importSelected(catalog, {}, done); });
    double start = monotonicSeconds();
    const std::vector<Uuid> imported = co_await importing;
    double end = monotonicSeconds();
    const auto first = imported.empty() ? std::nullopt : catalog.photo(imported.front());
    if (!first) {
        record("error", "nothing imported");
        finish();
        co_return;
    }
    const CatalogPhoto photo = *first;
    const LookRecipe& recipe = photo.recipe;
    const auto count = imported.size();
    record("Import, per file (" + std::to_string(count) + " files)",
           formatMilliseconds(elapsedMilliseconds(start, end) / double(count), 0));

    // 2. First edit preview, kept beside the report.
    start = monotonicSeconds();
    std::optional<RenderedPhoto> preview;
    std::exception_ptr previewError;
    try {
        auto job = onPool<RenderedPhoto>([=] { return render->render(photo, recipe, kPreviewEdge); });
        preview = co_await job;
    } catch (...) {
        previewError = std::current_exception();
    }
    end = monotonicSeconds();
    if (previewError) record("Render error", errorText(previewError));
    record("First edit preview (2560 px)", formatMilliseconds(elapsedMilliseconds(start, end), 0));
    if (preview) {
        const auto& jpeg = preview->jpegData;
        (void)writeFileAtomically(benchmarkPreviewPath(request_.report),
                                  std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
    }

    // 3. Slider ticks at two sizes.
    for (const double edge : {kPreviewEdge, kInteractiveEdge}) {
        double sum = 0;
        for (int k = 1; k <= kTicks; ++k) {
            LookRecipe tick = recipe;
            tick.exposure = k * 0.05;
            start = monotonicSeconds();
            auto job = ignoringFailure([=] { render->render(photo, tick, edge); });
            co_await job;
            sum += elapsedMilliseconds(start, monotonicSeconds());
        }
        record("Slider tick, preview " + std::to_string(int(edge)) + " px (avg of 8)",
               formatMilliseconds(sum / kTicks, 0));
    }

    // 4, 5. Interactive draft ticks: the original read, then the draft in a task of its own.
    const auto draftTicks = [&](std::function<LookRecipe(int)> tickRecipe) -> PoolAwaiter<double> {
        return onPool<double>([=, &renderer, pool = &pool_] {
            double sum = 0;
            for (int k = 1; k <= kTicks; ++k) {
                const LookRecipe tick = tickRecipe(k);
                const double tickStart = monotonicSeconds();
                try {
                    const CapturedPhoto captured = render->capturedPhoto(photo);
                    // The draft of a slider drag, in a task of its own as the editor runs it.
                    pool->submit(TaskPriority::userInitiated,
                                 [&](std::stop_token stop) {
                                     return renderer.draftPreview(captured, tick, kInteractiveEdge, true, stop);
                                 })
                        .get();
                } catch (...) {
                }
                sum += elapsedMilliseconds(tickStart, monotonicSeconds());
            }
            return sum;
        });
    };
    auto exposureTicks = draftTicks([&](int k) {
        LookRecipe tick = recipe;
        tick.exposure = k * 0.05;
        return tick;
    });
    double sum = co_await exposureTicks;
    record("Interactive draft tick (Exposure), 1280 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));
    auto balanceTicks = draftTicks([&](int k) {
        return withAdjustments(recipe, [k](LookAdjustments& a) {
            a.temperature = 4.0 * k;
            a.tint = 2.0 * k;
        });
    });
    sum = co_await balanceTicks;
    record("Interactive draft tick (Temp + Tint), 1280 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));

    // 6. Look-only slider ticks.
    sum = 0;
    for (int k = 1; k <= kTicks; ++k) {
        const LookRecipe tick = withAdjustments(recipe, [k](LookAdjustments& a) { a.contrast = 5.0 * k; });
        start = monotonicSeconds();
        auto job = ignoringFailure([=] { render->render(photo, tick, kPreviewEdge); });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
    }
    record("Look-only slider tick (contrast), 2560 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));

    // 7. A render through the preview-base cache against one of a renderer without it.
    std::optional<CapturedPhoto> captured;
    try {
        auto job = onPool<CapturedPhoto>([=] { return render->capturedPhoto(photo); });
        captured = co_await job;
    } catch (...) {
    }
    if (captured) {
        const LookRecipe edited = withAdjustments(recipe, [](LookAdjustments& a) {
            a.contrast = 30;
            a.shadows = 20;
        });
        auto job = onPool<std::pair<std::optional<RenderedPhoto>, std::optional<RenderedPhoto>>>([=, captured =
                                                                                                         *captured] {
            std::pair<std::optional<RenderedPhoto>, std::optional<RenderedPhoto>> results;
            try {
                (void)render->render(photo, recipe, kInteractiveEdge);
            } catch (...) {
            }
            try {
                results.first = render->render(photo, edited, kInteractiveEdge);
            } catch (...) {
            }
            const LookRenderer uncached;
            try {
                results.second =
                    uncached.renderTask(captured, edited, kInteractiveEdge, false, TaskPriority::userInitiated, false)
                        .get();
            } catch (...) {
            }
            return results;
        });
        const auto renders = co_await job;
        const auto bytes = [](const std::optional<RenderedPhoto>& rendered) {
            return rendered ? std::optional<std::span<const std::uint8_t>>(rendered->jpegData) : std::nullopt;
        };
        record("Cached vs uncached preview, mean / max channel difference (0-255)",
               compareBenchmarkImages(bytes(renders.first), bytes(renders.second)));
    }

    // 8. Film stills of every current film but the automatic one.
    std::vector<PhotoLook> looks;
    for (const PhotoLook look : currentFilms())
        if (look != PhotoLook::auto_) looks.push_back(look);
    if (isLegacyFilm(recipe.look) && recipe.look != PhotoLook::auto_) looks.push_back(recipe.look);
    start = monotonicSeconds();
    auto stillsJob = onPool<std::size_t>([=] { return render->lookPreviews(photo, recipe, looks).size(); });
    const auto stills = co_await stillsJob;
    end = monotonicSeconds();
    record("Film stills (" + std::to_string(stills) + " films)",
           formatMilliseconds(elapsedMilliseconds(start, end), 0));

    // 9. Automatic film choice.
    start = monotonicSeconds();
    auto autoFilmJob = ignoringFailure([=] { (void)render->autoFilm(photo); });
    co_await autoFilmJob;
    record("Auto film, one photo", formatMilliseconds(elapsedMilliseconds(start, monotonicSeconds()), 0));

    // 10, 11. Full-size renders of the first three imported photos.
    const std::size_t perRender = std::min<std::size_t>(count, 3);
    sum = 0;
    // What a full-resolution render has to do beyond a 1:1 render is the HEIF encode of a
    // picture of the same size: each 1:1 render's picture is encoded right after it, timed
    // apart, so the full-resolution row can be put beside the two together.
    double heifSum = 0;
    for (std::size_t i = 0; i < perRender; ++i) {
        const auto target = catalog.photo(imported[i]);
        if (!target) continue;
        const auto kept = std::make_shared<DraftPreview>();
        start = monotonicSeconds();
        auto job = ignoringFailure([=, &renderer, target = *target] {
            const CapturedPhoto original = render->capturedPhoto(target);
            *kept = renderer.fullImagePreviewTask(original, target.recipe, std::nullopt).get();
        });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
        if (kept->rgba.empty()) continue;
        const Image picture = linearPicture(*kept);
        kept->rgba = {};
        start = monotonicSeconds();
        auto encode = ignoringFailure([picture] { (void)encodeHEIF(picture, kRenditionHEIFQuality); });
        co_await encode;
        heifSum += elapsedMilliseconds(start, monotonicSeconds());
    }
    const double oneToOneMilliseconds = sum / double(perRender);
    record("1:1 fullImage render, per photo", formatMilliseconds(oneToOneMilliseconds, 0));
    sum = 0;
    for (std::size_t i = 0; i < perRender; ++i) {
        const auto target = catalog.photo(imported[i]);
        if (!target) continue;
        start = monotonicSeconds();
        auto job =
            ignoringFailure([=, target = *target] { (void)render->renderFullResolution(target, target.recipe); });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
    }
    const double fullResolutionMilliseconds = sum / double(perRender);
    record("Full-resolution render, per photo", formatMilliseconds(fullResolutionMilliseconds, 0));
    const double heifMilliseconds = heifSum / double(perRender);
    record("HEIF encode of the 1:1 render, per photo", formatMilliseconds(heifMilliseconds, 0));
    record("Full-resolution render / (1:1 render + HEIF encode)",
           formatPrintfFixed(fullResolutionMilliseconds / std::max(oneToOneMilliseconds + heifMilliseconds, 1e-9), 2) +
               " x");

    // 12. Ten thousand synthetic copies of the imported photos (not timed).
    std::vector<CatalogPhoto> synthetic;
    synthetic.reserve(kSyntheticPhotos);
    for (int i = 0; i < kSyntheticPhotos; ++i) {
        auto copy = catalog.photo(imported[std::size_t(i) % count]);
        if (!copy) break;
        copy->id = Uuid::random();
        copy->filename = "synthetic-" + std::to_string(i) + ".dng";
        copy->captureDate = Date::fromSecondsSince1970(kSyntheticTimeBase + double((7 * i) % kSyntheticPhotos) * 60);
        copy->rating = i % 6;
        synthetic.push_back(std::move(*copy));
    }
    catalog.addPhotos(synthetic, Uuid::random(), false);

    // 13, 14. Save, then load into a second catalog on the same library.
    start = monotonicSeconds();
    (void)catalog.flush();
    record("SQLite 10k catalog initial save", formatMilliseconds(elapsedMilliseconds(start, monotonicSeconds()), 1));
    {
        Catalog second(CatalogServices{&executor_, nullptr, {}, &pool_}, catalog.libraryURL());
        start = monotonicSeconds();
        second.load();
        end = monotonicSeconds();
        record("SQLite 10k catalog load (" + std::to_string(second.photos().size()) + " photos)",
               formatMilliseconds(elapsedMilliseconds(start, end), 1));
        second.closeStore();
    }

    // 15. One photo's recipe changed and saved, ten times.
    if (!synthetic.empty()) {
        sum = 0;
        for (int s = 1; s <= kSaveRepetitions; ++s) {
            start = monotonicSeconds();
            catalog.setBenchmarkExposure(synthetic.front().id, s);
            (void)catalog.flush();
            sum += elapsedMilliseconds(start, monotonicSeconds());
        }
        record("SQLite 10k incremental 1-row update + save (avg of 10)", formatMilliseconds(sum / kSaveRepetitions, 2));
    }

    // 16. Sidebar recompute.
    SidebarSummaryStore& sidebar = *model_.sidebarSummary();
    start = monotonicSeconds();
    for (int r = 0; r < kSaveRepetitions; ++r) {
        sidebar.rebuild(catalog);
        (void)sidebar.rolls();
    }
    end = monotonicSeconds();
    record("SidebarSummary + rolls full recompute, 10k photos (avg of 10)",
           formatMilliseconds(elapsedMilliseconds(start, end) / kSaveRepetitions, 2));

    // 17. The view state the next measures read.
    model_.setSource(LibrarySource::all());
    PhotoIDSet selection;
    for (std::size_t i = 0; i < std::min(kSelectionSize, synthetic.size()); ++i) selection.insert(synthetic[i].id);
    model_.setSelection(std::move(selection));
    model_.setActiveID(synthetic.empty() ? std::nullopt : std::optional<Uuid>(synthetic.front().id));

    // 18-20. The reads a redraw makes.
    start = monotonicSeconds();
    for (int r = 0; r < kViewRepetitions; ++r) (void)model_.visiblePhotos();
    end = monotonicSeconds();
    record("visiblePhotos, " + std::to_string(catalog.photos().size()) + " photos (per call)",
           formatMilliseconds(elapsedMilliseconds(start, end) / kViewRepetitions, 2));
    start = monotonicSeconds();
    for (int r = 0; r < kViewRepetitions; ++r) (void)model_.targetIDs();
    end = monotonicSeconds();
    record("targets (per call)", formatMilliseconds(elapsedMilliseconds(start, end) / kViewRepetitions, 2));
    start = monotonicSeconds();
    for (int r = 0; r < kViewRepetitions; ++r) {
        (void)sidebar.counts();
        (void)sidebar.folders();
    }
    end = monotonicSeconds();
    record("Sidebar counts + folders (per redraw)",
           formatMilliseconds(elapsedMilliseconds(start, end) / kViewRepetitions, 2));

    // 21. Recipe changes of the active photo, each followed by the view reads.
    start = monotonicSeconds();
    for (int a = 0; a < kViewRepetitions; ++a) {
        if (const auto active = catalog.photo(model_.activeID())) {
            LookRecipe changed = active->recipe;
            changed.exposure = a * 0.01;
            model_.setRecipe(changed);
        }
        (void)model_.visiblePhotos();
        (void)model_.targetIDs();
        (void)model_.targetIDs();
        (void)sidebar.counts();
    }
    end = monotonicSeconds();
    record("Recipe change + view reads, 10k library (per tick)",
           formatMilliseconds(elapsedMilliseconds(start, end) / kViewRepetitions, 2));

    // 22, 23.
    record("Peak memory", formatPeakMemory());
    finish();
}

}  // namespace

std::optional<BenchmarkRequest> benchmarkRequest(const UserDefaults& defaults, std::FILE* out,
                                                 const std::function<void(int)>& exit) {
    const auto input = defaults.getString("benchmark");
    if (!input) return std::nullopt;
    const auto report = defaults.getString("benchmarkOut");
    if (!report) return std::nullopt;
    const auto library = defaults.getString(AppModel::kLibraryPathKey);
    if (!library || library->empty()) {
        std::fputs("benchmark: -libraryPath is required\n", out);
        std::fflush(out);
        exit(2);
        return std::nullopt;
    }
    return BenchmarkRequest{*input, *report};
}

std::function<void(AppModel&)> benchmarkLaunchHook(BenchmarkServices services) {
    if (!services.exit) services.exit = exitNow;
    // At most one run per process, even when the window launches the model again.
    auto started = std::make_shared<bool>(false);
    return [services = std::move(services), started](AppModel& model) {
        if (*started) return;
        auto request = benchmarkRequest(model.defaults(), services.out, services.exit);
        if (!request) return;
        *started = true;
        BenchmarkServices runServices = services;
        if (!runServices.render) {
            auto renderer = std::make_shared<LookRenderer>();
            renderer->cachesPreviewBases = LookRenderer::cachesPreviewBasesFrom(model.defaults());
            // The defaults outlive the model and so the run: not owned here.
            const std::shared_ptr<const UserDefaults> defaults(std::shared_ptr<void>(), &model.defaults());
            runServices.render = std::make_shared<RenderService>(std::move(renderer), nullptr, defaults);
        }
        // The run lives until the process ends; it starts on the executor, after launch returns.
        auto* run = new Run(model, std::move(*request), std::move(runServices));
        model.executor().post([run] { run->start(); });
    };
}

}  // namespace quorvel
