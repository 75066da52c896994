/*
 * Turns a launch with the right user defaults into one timed pass over import, renders, catalog
 * storage and view reads, then reports and exits. The launch hook builds a heap-allocated Run and
 * posts its start to the main executor. There a chain of coroutine steps is awaited strictly one
 * after the other, so no two measurements overlap. Heavy work goes to the task pool and each step
 * resumes on the executor, where the catalog and model are touched. The steps share the rows list,
 * whose order is the report's order, and later steps depend on the photo ids that the import step
 * returned.
 */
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
#include "platform/defaults/UserDefaults.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/imaging/Color.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

namespace quorvel {

namespace {

using benchmark::CallbackAwaiter;
using benchmark::DetachedTask;
using benchmark::PoolAwaiter;
using benchmark::Step;

// The size also appears as plain text in several row names ("2560 px"), so changing this value
// means changing those names too. The same holds for the 1280 px edge below.
constexpr double kPreviewEdge = 2560;
constexpr double kInteractiveEdge = 1280;
// Divisor for the tick averages. The row names spell out "avg of 8", so the two must change
// together.
constexpr int kTicks = 8;
constexpr int kSyntheticPhotos = 10'000;
constexpr double kSyntheticTimeBase = 1'700'000'000;
// Also used for the sidebar recompute. Both row names say "avg of 10" in plain text.
constexpr int kSaveRepetitions = 10;
constexpr std::size_t kSelectionSize = 50;
constexpr int kViewRepetitions = 20;

// Nothing to carry: the completion of an operation without a value.
struct Done {};

// _Exit runs no destructors or atexit handlers and need not flush stdio, so every output stream is
// flushed first. Otherwise the last printed rows could be lost.
void exitNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// The recipe with some adjustments changed; neutral adjustments are stored as absent.
LookRecipe withAdjustments(LookRecipe recipe, const std::function<void(LookAdjustments&)>& edit) {
    // Starting from the recipe's own adjustments keeps the fields that `edit` does not touch. The
    // neutral set is used only when the recipe has none.
    LookAdjustments adjustments = recipe.adjustments.value_or(LookAdjustments::defaultValue());
    edit(adjustments);
    // Storing the neutral set as absent makes an edit that ends at neutral give the same form as a
    // recipe that was never adjusted.
    if (adjustments == LookAdjustments::defaultValue()) recipe.adjustments.reset();
    else recipe.adjustments = adjustments;
    return recipe;
}

// Rethrowing is the only portable way to look inside an exception_ptr. Something thrown that is
// not a std::exception has no text to read, so it gets a fixed one.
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
    // Both sides are widened before multiplying, so the product is not formed in int. An 8000 x
    // 6000 picture gives 48,000,000 pixels and an rgb buffer of 144,000,000 bytes.
    const std::size_t pixels = std::size_t(preview.pixelWidth) * std::size_t(preview.pixelHeight);
    std::vector<std::uint8_t> rgb(pixels * 3);
    // Alpha is dropped by copying three of every four bytes. Pixel 2, for example, moves from rgba
    // bytes 8 to 10 into rgb bytes 6 to 8.
    for (std::size_t p = 0; p < pixels; ++p)
        for (std::size_t c = 0; c < 3; ++c) rgb[p * 3 + c] = preview.rgba[p * 4 + c];
    return imaging::srgbDecoded(Image::fromInterleaved8(rgb.data(), preview.pixelWidth, preview.pixelHeight, 3,
                                                        std::size_t(preview.pixelWidth) * 3));
}

// One benchmark run: each step measures one area and records its rows in the order of the
// report; `start` runs the steps one after the other on the main executor.
class Run {
public:
    // The executor and the pool are held by reference, so the model and its task pool must outlive
    // the run. A model environment without its own pool falls back to the shared one.
    Run(AppModel& model, BenchmarkRequest request, BenchmarkServices services)
        : model_(model),
          request_(std::move(request)),
          services_(std::move(services)),
          executor_(model.executor()),
          pool_(model.environment().taskPool ? *model.environment().taskPool : TaskPool::shared()) {}

    DetachedTask start();

private:
    // What the import brought in: the new photos' ids in import order, and the first photo,
    // which the edit and film rows render.
    struct Imported {
        std::vector<Uuid> ids;
        CatalogPhoto first;
    };

    // 1. The input imported into the library; nothing when no photo came in.
    Step<std::optional<Imported>> importInput();
    // 2-7. The editor's renders of the first photo.
    Step<Done> measureFirstPreview(const CatalogPhoto& photo);
    Step<Done> measureSliderTicks(const CatalogPhoto& photo);
    Step<Done> measureDraftTicks(const CatalogPhoto& photo);
    Step<Done> measureLookOnlyTicks(const CatalogPhoto& photo);
    Step<Done> compareCachedPreview(const CatalogPhoto& photo);
    // 8, 9. The film choice's renders of the first photo.
    Step<Done> measureFilms(const CatalogPhoto& photo);
    // 10, 11. Full-size renders of the first imported photos.
    Step<Done> measureFullSizeRenders(const std::vector<Uuid>& imported);
    // 12. The synthetic copies that make the library large (not timed).
    std::vector<CatalogPhoto> addSyntheticCopies(const std::vector<Uuid>& imported);
    // 13-15. The catalog's saves and load on the large library.
    void measureCatalogStore(const std::vector<CatalogPhoto>& synthetic);
    // 16-21. The reads a redraw of the large library makes.
    void measureViewReads(const std::vector<CatalogPhoto>& synthetic);

    // Builds the awaiter only; the job is submitted when the result is awaited. That is why
    // callers may take the start time before or after this call, as long as it comes before the
    // co_await.
    template <class T>
    PoolAwaiter<T> onPool(std::function<T()> job) {
        return PoolAwaiter<T>(executor_, pool_, std::move(job));
    }
    // A render inside a timed span: its failure is dropped, its time counts.
    template <class F>
    auto ignoringFailure(F job) {
        // The job returns a bool because PoolAwaiter stores its result in an optional, which
        // cannot hold void. No caller reads the value. The exception is caught here so it never
        // reaches the awaiting step.
        return onPool<bool>([job = std::move(job)] {
            try {
                job();
                return true;
            } catch (...) {
                return false;
            }
        });
    }
    // Single path for all rows. Steps call it from the executor, never from inside a pool job, so
    // rows_ needs no lock.
    void record(std::string measure, std::string result) {
        recordBenchmarkRow(std::move(measure), std::move(result), rows_, services_.out);
    }
    // Writes the report and ends the process: 1 with the reason on stderr when it fails.
    void finish();

    AppModel& model_;
    BenchmarkRequest request_;
    // Each render step copies the shared pointer out of here, and pool jobs copy it again, so the
    // render service stays alive while a job uses it.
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
        // An injected exit function may return. Without this return, the failure status would be
        // followed by a second call with status 0.
        return;
    }
    services_.exit(0);
}

// Control passes through every step in report order. The Run object must outlive this coroutine,
// because each step works on its members across suspensions.
DetachedTask Run::start() {
    auto importing = importInput();
    const std::optional<Imported> imported = co_await importing;
    // Everything below needs a first photo and a non-empty id list, so an empty import still
    // produces a report, with a single error row, and ends through the same exit path.
    if (!imported) {
        record("error", "nothing imported");
        finish();
        co_return;
    }
    // This refers into `imported`, which lives in the coroutine frame until start ends. It
    // therefore stays valid across all the awaits below.
    const CatalogPhoto& photo = imported->first;
    auto firstPreview = measureFirstPreview(photo);
    co_await firstPreview;
    auto sliderTicks = measureSliderTicks(photo);
    co_await sliderTicks;
    auto draftTicks = measureDraftTicks(photo);
    co_await draftTicks;
    auto lookOnlyTicks = measureLookOnlyTicks(photo);
    co_await lookOnlyTicks;
    auto cachedPreview = compareCachedPreview(photo);
    co_await cachedPreview;
    auto films = measureFilms(photo);
    co_await films;
    auto fullSize = measureFullSizeRenders(imported->ids);
    co_await fullSize;

    // The copies come after the render steps, so those ran before the library was enlarged. The
    // store step goes next because its first row times the save of the newly added photos.
    const std::vector<CatalogPhoto> synthetic = addSyntheticCopies(imported->ids);
    measureCatalogStore(synthetic);
    measureViewReads(synthetic);

    // 22, 23.
    record("Peak memory", formatPeakMemory());
    finish();
}

Step<std::optional<Run::Imported>> Run::importInput() {
    Catalog& catalog = model_.catalog();
    // The scan is not timed, the import is.
    ImportSession session(ImportSource::files({request_.input}), ImportServices{&executor_, &pool_});
    session.setCopyIntoLibrary(true);
    // The scan's completion takes no argument while the awaiter needs a value to store, so the
    // inner lambda supplies an empty Done.
    CallbackAwaiter<Done> scan(
        executor_, [&](std::function<void(Done)> done) { session.scan(catalog, [done] { done(Done{}); }); });
    co_await scan;
    CallbackAwaiter<std::vector<Uuid>> importing(
        executor_, [&](std::function<void(std::vector<Uuid>)> done) { session.importSelected(catalog, {}, done); });
    // The import begins at the co_await on the next line, not when its awaiter was built, so the
    // setup above is left out of the time.
    const double start = monotonicSeconds();
    std::vector<Uuid> imported = co_await importing;
    const double end = monotonicSeconds();
    // Checks both that something was imported and that the catalog can find it. Either failure
    // gives an empty result, which start reports as "nothing imported".
    const auto first = imported.empty() ? std::nullopt : catalog.photo(imported.front());
    if (!first) co_return std::nullopt;
    const auto count = imported.size();
    // The whole import time is divided by the number of photos that came in. For 12 photos in 3
    // seconds that is 3000 / 12 = 250 ms per file.
    record("Import, per file (" + std::to_string(count) + " files)",
           formatMilliseconds(elapsedMilliseconds(start, end) / double(count), 0));
    co_return Imported{std::move(imported), *first};
}

// The first edit preview is kept beside the report.
Step<Done> Run::measureFirstPreview(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    const double start = monotonicSeconds();
    std::optional<RenderedPhoto> preview;
    std::exception_ptr previewError;
    try {
        // The copying capture gives the job its own photo and render pointer, so it does not
        // depend on references held by this coroutine.
        auto job = onPool<RenderedPhoto>([=] { return render->render(photo, photo.recipe, kPreviewEdge); });
        preview = co_await job;
    } catch (...) {
        // The exception is kept rather than handled here, so that the end time is taken first. A
        // failed render then yields two rows, the error and the time it took.
        previewError = std::current_exception();
    }
    const double end = monotonicSeconds();
    if (previewError) record("Render error", errorText(previewError));
    record("First edit preview (2560 px)", formatMilliseconds(elapsedMilliseconds(start, end), 0));
    // The file is written after the time was taken and recorded, so disk work does not count. Its
    // result is ignored: a preview that cannot be written does not stop the run.
    if (preview) {
        const auto& jpeg = preview->jpegData;
        (void)writeFileAtomically(benchmarkPreviewPath(request_.report),
                                  std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
    }
    co_return Done{};
}

// Exposure slider ticks as renditions at two sizes.
Step<Done> Run::measureSliderTicks(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    for (const double edge : {kPreviewEdge, kInteractiveEdge}) {
        double sum = 0;
        for (int k = 1; k <= kTicks; ++k) {
            // Each tick starts from the photo's own recipe, so changes do not pile up. Exposure
            // runs through 0.05, 0.10 and so on to 0.40, and no two ticks render the same recipe.
            LookRecipe tick = photo.recipe;
            tick.exposure = k * 0.05;
            const double start = monotonicSeconds();
            auto job = ignoringFailure([=] { render->render(photo, tick, edge); });
            // Awaiting inside the loop keeps the renders sequential. The time includes the hop to
            // the pool and back to the executor.
            co_await job;
            sum += elapsedMilliseconds(start, monotonicSeconds());
        }
        record("Slider tick, preview " + std::to_string(int(edge)) + " px (avg of 8)",
               formatMilliseconds(sum / kTicks, 0));
    }
    co_return Done{};
}

// Interactive draft ticks: the original read, then the draft in a task of its own.
Step<Done> Run::measureDraftTicks(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    const LookRenderer& renderer = *render->renderer;
    const LookRecipe& recipe = photo.recipe;
    // All eight ticks run inside one pool job that returns their summed time. Unlike the rendition
    // ticks above, a tick here does not include a return to the main executor.
    const auto draftTicks = [&](std::function<LookRecipe(int)> tickRecipe) -> PoolAwaiter<double> {
        return onPool<double>([=, &renderer, pool = &pool_] {
            double sum = 0;
            for (int k = 1; k <= kTicks; ++k) {
                const LookRecipe tick = tickRecipe(k);
                const double tickStart = monotonicSeconds();
                try {
                    // The read is part of the timed tick. `captured` and `tick` are held by
                    // reference in the inner task, which works because get() waits for that task
                    // before either goes out of scope.
                    const CapturedPhoto captured = render->capturedPhoto(photo);
                    // The draft of a slider drag, in a task of its own as the editor runs it.
                    pool->submit(TaskPriority::userInitiated,
                                 [&](std::stop_token stop) {
                                     return renderer.draftPreview(captured, tick, kInteractiveEdge, true, stop);
                                 })
                        .get();
                } catch (...) {
                }
                // Outside the try block, so a tick that failed still adds its time and the divisor
                // stays kTicks.
                sum += elapsedMilliseconds(tickStart, monotonicSeconds());
            }
            return sum;
        });
    };
    // The recipe is captured by reference and read later on a pool thread. It belongs to the
    // caller's photo, which stays put while this step is suspended.
    auto exposureTicks = draftTicks([&](int k) {
        LookRecipe tick = recipe;
        tick.exposure = k * 0.05;
        return tick;
    });
    double sum = co_await exposureTicks;
    record("Interactive draft tick (Exposure), 1280 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));
    // Temperature runs from 4 to 32 and tint from 2 to 16 over the eight ticks, with both changed
    // in the same draft.
    auto balanceTicks = draftTicks([&](int k) {
        return withAdjustments(recipe, [k](LookAdjustments& a) {
            a.temperature = 4.0 * k;
            a.tint = 2.0 * k;
        });
    });
    sum = co_await balanceTicks;
    record("Interactive draft tick (Temp + Tint), 1280 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));
    co_return Done{};
}

// Changes contrast alone, from 5 to 40 in steps of 5, and leaves exposure as the photo has it.
// Rendering at the full preview edge lets the row be read against the 2560 px exposure ticks.
Step<Done> Run::measureLookOnlyTicks(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    double sum = 0;
    for (int k = 1; k <= kTicks; ++k) {
        const LookRecipe tick = withAdjustments(photo.recipe, [k](LookAdjustments& a) { a.contrast = 5.0 * k; });
        const double start = monotonicSeconds();
        auto job = ignoringFailure([=] { render->render(photo, tick, kPreviewEdge); });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
    }
    record("Look-only slider tick (contrast), 2560 px (avg of 8)", formatMilliseconds(sum / kTicks, 0));
    co_return Done{};
}

// A render through the preview-base cache against one of a renderer without it, which runs
// the same portrait steps and local masks.
Step<Done> Run::compareCachedPreview(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    const LookRenderer& renderer = *render->renderer;
    const LookRecipe& recipe = photo.recipe;
    // Filled on the pool and kept outside the try block, because the comparison job below needs
    // its own copy of it.
    std::optional<CapturedPhoto> captured;
    try {
        auto job = onPool<CapturedPhoto>([=] { return render->capturedPhoto(photo); });
        captured = co_await job;
    } catch (...) {
    }
    // Without the original there is nothing to compare, so the step ends and the report has no
    // such row.
    if (!captured) co_return Done{};
    const LookRecipe edited = withAdjustments(recipe, [](LookAdjustments& a) {
        a.contrast = 30;
        a.shadows = 20;
    });
    using Renders = std::pair<std::optional<RenderedPhoto>, std::optional<RenderedPhoto>>;
    auto job = onPool<Renders>([=, &renderer, captured = *captured] {
        // Each side starts empty and is filled in its own try block, so one failed render does not
        // prevent the other.
        Renders results;
        try {
            (void)render->render(photo, recipe, kInteractiveEdge);
        } catch (...) {
        }
        // This runs after a render of the unedited recipe at the same size, so bases cached by
        // that render are there to be reused. Moving it first would compare an uncached render
        // with an uncached one.
        try {
            results.first = render->render(photo, edited, kInteractiveEdge);
        } catch (...) {
        }
        // A separate renderer has no bases left over from the renders above. It borrows the same
        // portrait stages and local masks, so a difference in pixels does not come from those.
        const LookRenderer uncached(renderer.portraitStages, renderer.localMasks);
        try {
            results.second =
                uncached.renderTask(captured, edited, kInteractiveEdge, false, TaskPriority::userInitiated, false)
                    .get();
        } catch (...) {
        }
        return results;
    });
    const auto renders = co_await job;
    // Gives a view into the rendered JPEG, not a copy, so `renders` must outlive the comparison. A
    // missing render is passed on as an empty optional.
    const auto bytes = [](const std::optional<RenderedPhoto>& rendered) {
        return rendered ? std::optional<std::span<const std::uint8_t>>(rendered->jpegData) : std::nullopt;
    };
    record("Cached vs uncached preview, mean / max channel difference (0-255)",
           compareBenchmarkImages(bytes(renders.first), bytes(renders.second)));
    co_return Done{};
}

// Film stills of every current film but the automatic one, then the automatic film choice.
Step<Done> Run::measureFilms(const CatalogPhoto& photo) {
    const std::shared_ptr<const RenderService> render = services_.render;
    const LookRecipe& recipe = photo.recipe;
    std::vector<PhotoLook> looks;
    for (const PhotoLook look : currentFilms())
        if (look != PhotoLook::auto_) looks.push_back(look);
    // A photo may still carry a legacy film. It is added so that the timed set includes the film
    // the photo actually uses.
    if (isLegacyFilm(recipe.look) && recipe.look != PhotoLook::auto_) looks.push_back(recipe.look);
    double start = monotonicSeconds();
    auto stillsJob = onPool<std::size_t>([=] { return render->lookPreviews(photo, recipe, looks).size(); });
    // The number of stills that came back, not the number asked for, goes into the row name.
    const auto stills = co_await stillsJob;
    const double end = monotonicSeconds();
    record("Film stills (" + std::to_string(stills) + " films)",
           formatMilliseconds(elapsedMilliseconds(start, end), 0));

    start = monotonicSeconds();
    auto autoFilmJob = ignoringFailure([=] { (void)render->autoFilm(photo); });
    co_await autoFilmJob;
    record("Auto film, one photo", formatMilliseconds(elapsedMilliseconds(start, monotonicSeconds()), 0));
    co_return Done{};
}

// The 1:1 preview and the full-resolution rendition of the first three imported photos.
Step<Done> Run::measureFullSizeRenders(const std::vector<Uuid>& imported) {
    Catalog& catalog = model_.catalog();
    const std::shared_ptr<const RenderService> render = services_.render;
    const LookRenderer& renderer = *render->renderer;
    // The import step guarantees at least one id, so this is 1, 2 or 3 and the averages below
    // never divide by zero.
    const std::size_t perRender = std::min<std::size_t>(imported.size(), 3);
    double sum = 0;
    // What a full-resolution render has to do beyond a 1:1 render is the HEIF encode of a
    // picture of the same size: each 1:1 render's picture is encoded right after it, timed
    // apart, so the full-resolution row can be put beside the two together.
    double heifSum = 0;
    for (std::size_t i = 0; i < perRender; ++i) {
        const auto target = catalog.photo(imported[i]);
        if (!target) continue;
        // Shared between the pool job, which fills it, and this coroutine, which reads it after
        // the await. If the render fails it stays default-constructed.
        const auto kept = std::make_shared<DraftPreview>();
        double start = monotonicSeconds();
        auto job = ignoringFailure([=, &renderer, target = *target] {
            const CapturedPhoto original = render->capturedPhoto(target);
            *kept = renderer.fullImagePreviewTask(original, target.recipe, std::nullopt).get();
        });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
        // An empty bitmap means that the render failed. Its time is already counted, but there is
        // no picture to encode.
        if (kept->rgba.empty()) continue;
        // The conversion to linear happens before the clock restarts, so only the encode is
        // charged to the HEIF row.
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
    // A loop of its own, so that all 1:1 renders and encodes are finished before the first
    // full-resolution render is timed.
    for (std::size_t i = 0; i < perRender; ++i) {
        const auto target = catalog.photo(imported[i]);
        if (!target) continue;
        const double start = monotonicSeconds();
        auto job =
            ignoringFailure([=, target = *target] { (void)render->renderFullResolution(target, target.recipe); });
        co_await job;
        sum += elapsedMilliseconds(start, monotonicSeconds());
    }
    const double fullResolutionMilliseconds = sum / double(perRender);
    record("Full-resolution render, per photo", formatMilliseconds(fullResolutionMilliseconds, 0));
    const double heifMilliseconds = heifSum / double(perRender);
    record("HEIF encode of the 1:1 render, per photo", formatMilliseconds(heifMilliseconds, 0));
    // A ratio near 1 means a full-resolution render costs about what its two parts do. With 880 ms
    // against 600 + 200 ms the row reads 1.10. The tiny lower bound keeps the divisor above zero.
    record("Full-resolution render / (1:1 render + HEIF encode)",
           formatPrintfFixed(fullResolutionMilliseconds / std::max(oneToOneMilliseconds + heifMilliseconds, 1e-9), 2) +
               " x");
    co_return Done{};
}

// Ten thousand copies of the imported photos, cycling through them.
std::vector<CatalogPhoto> Run::addSyntheticCopies(const std::vector<Uuid>& imported) {
    Catalog& catalog = model_.catalog();
    std::vector<CatalogPhoto> synthetic;
    synthetic.reserve(kSyntheticPhotos);
    for (int i = 0; i < kSyntheticPhotos; ++i) {
        // The lookup gives an independent copy to alter. The modulo needs a non-empty id list,
        // which start ensures. With 3 imported photos, copies 0, 3 and 6 come from the first.
        auto copy = catalog.photo(imported[std::size_t(i) % imported.size()]);
        // Stopping here can leave fewer copies than planned, even none, which is why the later
        // steps check for an empty list.
        if (!copy) break;
        copy->id = Uuid::random();
        copy->filename = "synthetic-" + std::to_string(i) + ".dng";
        // 7 shares no factor with 10,000, so every copy gets its own minute while the dates do not
        // follow insertion order. Copy 1428 lies 9996 minutes after the base, and copy 1429 wraps
        // round to 3.
        copy->captureDate = Date::fromSecondsSince1970(kSyntheticTimeBase + double((7 * i) % kSyntheticPhotos) * 60);
        // Cycles through the ratings 0 to 5.
        copy->rating = i % 6;
        synthetic.push_back(std::move(*copy));
    }
    catalog.addPhotos(synthetic, Uuid::random(), false);
    return synthetic;
}

// Save, load into a second catalog on the same library, then one photo's recipe changed
// and saved ten times.
void Run::measureCatalogStore(const std::vector<CatalogPhoto>& synthetic) {
    Catalog& catalog = model_.catalog();
    // Nothing has flushed the catalog in this code since the copies were added, so this flush is
    // the one that has them to write.
    double start = monotonicSeconds();
    (void)catalog.flush();
    record("SQLite 10k catalog initial save", formatMilliseconds(elapsedMilliseconds(start, monotonicSeconds()), 1));
    {
        // A second catalog on the same library URL has to read from the store, so the load is
        // real. Its store is closed explicitly before the scope ends and the first catalog goes on
        // saving.
        Catalog second(CatalogServices{&executor_, nullptr, {}, &pool_}, catalog.libraryURL());
        start = monotonicSeconds();
        second.load();
        const double end = monotonicSeconds();
        record("SQLite 10k catalog load (" + std::to_string(second.photos().size()) + " photos)",
               formatMilliseconds(elapsedMilliseconds(start, end), 1));
        second.closeStore();
    }
    if (synthetic.empty()) return;
    double sum = 0;
    for (int s = 1; s <= kSaveRepetitions; ++s) {
        start = monotonicSeconds();
        // The exposure is s, from 1 to 10, so it differs in every round and each flush has a
        // changed row to write.
        catalog.setBenchmarkExposure(synthetic.front().id, s);
        (void)catalog.flush();
        sum += elapsedMilliseconds(start, monotonicSeconds());
    }
    record("SQLite 10k incremental 1-row update + save (avg of 10)", formatMilliseconds(sum / kSaveRepetitions, 2));
}

// The sidebar's recompute, then the view state a redraw reads and the reads themselves,
// alone and after recipe changes of the active photo.
void Run::measureViewReads(const std::vector<CatalogPhoto>& synthetic) {
    Catalog& catalog = model_.catalog();
    SidebarSummaryStore& sidebar = *model_.sidebarSummary();
    double start = monotonicSeconds();
    // Rebuild and rolls are timed together as one recompute, ten times in a row on an unchanged
    // catalog.
    for (int r = 0; r < kSaveRepetitions; ++r) {
        sidebar.rebuild(catalog);
        (void)sidebar.rolls();
    }
    double end = monotonicSeconds();
    record("SidebarSummary + rolls full recompute, 10k photos (avg of 10)",
           formatMilliseconds(elapsedMilliseconds(start, end) / kSaveRepetitions, 2));

    // The source, selection and active photo are set outside the timed spans. They are the state
    // that the reads below work on.
    model_.setSource(LibrarySource::all());
    PhotoIDSet selection;
    // Takes the first 50 copies, or fewer when the list is shorter.
    for (std::size_t i = 0; i < std::min(kSelectionSize, synthetic.size()); ++i) selection.insert(synthetic[i].id);
    model_.setSelection(std::move(selection));
    // With no copies there is no active photo, and the last measurement then times only the reads.
    model_.setActiveID(synthetic.empty() ? std::nullopt : std::optional<Uuid>(synthetic.front().id));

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

    start = monotonicSeconds();
    for (int a = 0; a < kViewRepetitions; ++a) {
        // The active photo is read again in every round, so each change builds on the recipe as
        // the catalog now has it. Exposure goes from 0.00 to 0.19 over the 20 rounds.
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
}

}  // namespace

// An empty result covers both an ordinary launch and a refused one. The difference shows only in
// the message and the call to exit, so a caller whose exit returns simply carries on.
std::optional<BenchmarkRequest> benchmarkRequest(const UserDefaults& defaults, std::FILE* out,
                                                 const std::function<void(int)>& exit) {
    const auto input = defaults.getString("benchmark");
    if (!input) return std::nullopt;
    const auto report = defaults.getString("benchmarkOut");
    // A missing input or report ends quietly, before the library is checked, so an ordinary launch
    // prints nothing.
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
    // Filled in before the hook is built, so that both the request check and the run can call exit
    // without testing it.
    if (!services.exit) services.exit = exitNow;
    // At most one run per process, even when the window launches the model again.
    auto started = std::make_shared<bool>(false);
    return [services = std::move(services), started](AppModel& model) {
        if (*started) return;
        auto request = benchmarkRequest(model.defaults(), services.out, services.exit);
        // The started flag is still unset here, so a launch that asked for no benchmark does not
        // use up the single run.
        if (!request) return;
        *started = true;
        // The hook's own services are const inside the lambda. The run gets a copy in which the
        // render service can be filled in.
        BenchmarkServices runServices = services;
        if (!runServices.render) runServices.render = model.render().renderService();
        if (!runServices.render) {
            // A model that renders nothing: the program's renderer, without a face detector.
            auto renderer = LookRenderer::makeProduction(nullptr);
            renderer->cachesPreviewBases = LookRenderer::cachesPreviewBasesFrom(model.defaults());
            // The defaults outlive the model and so the run: not owned here.
            const std::shared_ptr<const UserDefaults> defaults(std::shared_ptr<void>(), &model.defaults());
            runServices.render = std::make_shared<RenderService>(std::move(renderer), nullptr, defaults);
        }
        // The run lives until the process ends; it starts on the executor, after launch returns.
        auto* run = new Run(model, std::move(*request), std::move(runServices));
        // Posting, rather than calling start here, matters because start runs at once up to its
        // first suspension and would otherwise touch the model in the middle of its launch.
        model.executor().post([run] { run->start(); });
    };
}

}  // namespace quorvel
