// The visible photo list and the sidebar summaries at 100,000 photos: a fixed-seed catalog
// (250 batches, 20 collections, 5 smart collections of which two search text, 10 % unmanaged
// in 40 folders, 8 % rejects, 15 % picks, 25 % edited) added in memory; its save never runs.
// Run with LC_ALL set (the file-name order follows the locale).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/SidebarSummaryStore.hpp"
#include "appmodel/VisibleList.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace {

using namespace quorvel;

// Keep this a multiple of 250. The constructor adds 250 slices of kPhotos / 250 photos, so with
// 100,100 photos the last 100 would be generated but never added, while applyChanges would still
// take positions modulo kPhotos.
constexpr int kPhotos = 100'000;

// The catalog holds a pointer to executor and a callback that captures this, so a Library must
// stay at one address. Both executor and clock are declared before catalog and are therefore
// destroyed after it.
struct Library {
    ManualExecutor executor;
    Date clock = Date::fromSecondsSince1970(1'760'000'000);
    std::unique_ptr<Catalog> catalog;
    std::vector<Uuid> smartIDs;

    Library() {
        CatalogServices services;
        services.executor = &executor;
        services.now = [this] { return clock; };
        catalog = std::make_unique<Catalog>(std::move(services), "/nonexistent/Quorvel Library",
                                            [](const std::string&, const std::filesystem::path&) {});
        // The fixed seed repeats the same sequence of draws in every run. A draw added, removed or
        // moved below shifts all that follow it, which makes timings incomparable with earlier
        // runs. Batch ids come from Uuid::random() and lie outside this sequence.
        std::mt19937 random(20251216);
        const char* words[] = {"alps", "summer", "family", "beach", "city", "night"};
        std::vector<CatalogPhoto> photos;
        photos.reserve(kPhotos);
        const int perBatch = kPhotos / 250;
        Uuid batch;
        for (int i = 0; i < kPhotos; ++i) {
            // True at i = 0, so batch is set before the first photo uses it, and again at 400, 800
            // and so on.
            if (i % perBatch == 0) batch = Uuid::random();
            CatalogPhoto p;
            // Two prefixes and 20,000 numbers give at most 40,000 different names for 100,000
            // photos, so sorting by file name has to deal with duplicates, mixed case and numbers
            // without leading zeros.
            p.filename = (random() % 2 ? "IMG_" : "img_") + std::to_string(random() % 20000) + ".CR3";
            p.isManaged = random() % 10 != 0;
            p.path = p.isManaged ? "/Library/Originals/" + p.filename
                                 : "/Volumes/Card" + std::to_string(random() % 40) + "/DCIM/" + p.filename;
            p.fileSize = 20'000'000 + i;
            // A remainder of 1 or 2 gives a raw photo, so about two thirds are raw. The name ends
            // in .CR3 either way.
            p.format = random() % 3 ? CaptureFormat::bayerRAW : CaptureFormat::processed;
            // Batches lie one day apart with up to 3,599 seconds of scatter inside each: photo 400
            // opens batch 1 at 1,700,086,400 plus its scatter. The scatter is far below 86,400, so
            // batches never overlap in time, though the photos within one are not in time order.
            p.importedAt = Date::fromSecondsSince1970(1'700'000'000 + (i / perBatch) * 86400.0 + double(random() % 3600));
            p.importBatch = batch;
            // About one photo in ten keeps no capture date, so the date sort also meets missing
            // values. The others are spread over some 115 days with no relation to their position.
            if (random() % 10) p.captureDate = Date::fromSecondsSince1970(1'690'000'000 + double(random() % 10'000'000));
            p.info = PhotoInfo{.make = "Canon", .model = "Canon EOS R5", .lens = "RF24-70mm F2.8 L IS USM"};
            p.rating = static_cast<int>(random() % 6);
            const auto flag = random() % 100;
            // One draw decides the flag, so the bands exclude each other: 0 to 7 is a reject, 8 to
            // 22 a pick, 23 to 99 neither.
            p.flag = flag < 8 ? PhotoFlag::reject : flag < 23 ? PhotoFlag::pick : PhotoFlag::none;
            // Each photo gets a single keyword out of six, so roughly 16,700 of them carry "alps",
            // the word the text benchmarks search for.
            p.keywords = {words[random() % 6]};
            if (random() % 4 == 0) {
                p.recipe.look = static_cast<PhotoLook>(random() % 50);
                p.recipe.exposure = 0.3;
                p.editedAt = Date::fromSecondsSince1970(1'750'000'000 + i);
            }
            photos.push_back(std::move(p));
        }
        // Added batch by batch, as imports would.
        for (int b = 0; b < 250; ++b) {
            std::vector<CatalogPhoto> slice(photos.begin() + b * perBatch, photos.begin() + (b + 1) * perBatch);
            // The slice is exactly one batch, so the first photo's batch id holds for all 400.
            catalog->addPhotos(slice, slice.front().importBatch, true);
        }
        for (int c = 0; c < 20; ++c) {
            std::vector<Uuid> members;
            // Members come from a window of 2,000 neighbouring positions. The largest start is
            // 97,999 and the largest offset 1,999, so the highest position is 99,998 and stays
            // inside the library. Draws within the window can repeat, so the list may name a photo
            // twice.
            const int start = static_cast<int>(random() % (kPhotos - 2000));
            for (int k = 0; k < 500; ++k) members.push_back(catalog->photos()[start + random() % 2000].id);
            catalog->createCollection("Collection " + std::to_string(c), members, std::nullopt);
        }
        LibraryFilter textA, textB, rated, raw, unedited;
        textA.text = "alps";
        textB.text = "img_1";
        rated.minimumRating = 4;
        raw.rawOnly = true;
        unedited.uneditedOnly = true;
        // The order of this list fixes the positions in smartIDs: index 0 is the "alps" search,
        // which BM_VisibleSmartCollectionWithText relies on.
        for (const auto* f : {&textA, &textB, &rated, &raw, &unedited})
            smartIDs.push_back(catalog->createSmartCollection("Smart", *f)->id);
    }
};

// Built on the first call and then shared by the whole process. Callers fetch it before their
// timed loop so that building it is not measured. Ratings and recipes written by one benchmark
// stay in place for those that run later.
Library& library() {
    static Library instance;
    return instance;
}

VisibleInputs sortedBy(LibrarySort sort, bool ascending = true) {
    VisibleInputs in;
    in.sort = sort;
    in.ascending = ascending;
    return in;
}

// Computes the list from scratch in every iteration, with no VisibleList object that could keep a
// result. The photos counter reports the length of the last list, which shows how much the filter
// or source let through.
void computeWith(benchmark::State& state, const VisibleInputs& in) {
    Library& lib = library();
    std::size_t n = 0;
    for (auto _ : state) {
        auto positions = VisibleList::computeVisiblePositions(*lib.catalog, in);
        n = positions.size();
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["photos"] = static_cast<double>(n);
}

// Reference: one pass over the library reading two fields of every photo, the least any
// list or count over the whole library must do.
void BM_ReferencePassOverPhotos(benchmark::State& state) {
    Library& lib = library();
    for (auto _ : state) {
        int n = 0;
        // The comparison adds 1 or 0: a pick rated 4 counts, a reject rated 5 does not.
        for (const auto& p : lib.catalog->photos()) n += p.flag != PhotoFlag::reject && p.rating > 2;
        benchmark::DoNotOptimize(n);
    }
}

void BM_VisibleByCaptureDate(benchmark::State& s) { computeWith(s, sortedBy(LibrarySort::captureDate)); }
void BM_VisibleByFileName(benchmark::State& s) { computeWith(s, sortedBy(LibrarySort::filename)); }
void BM_VisibleByRatingDescending(benchmark::State& s) { computeWith(s, sortedBy(LibrarySort::rating, false)); }
void BM_VisibleWithFilterText(benchmark::State& s) {
    VisibleInputs in = sortedBy(LibrarySort::captureDate);
    in.filter.text = "alps";
    computeWith(s, in);
}
void BM_VisibleSmartCollectionWithText(benchmark::State& s) {
    VisibleInputs in = sortedBy(LibrarySort::captureDate);
    // Searches for the same word as BM_VisibleWithFilterText, but reaches it through a stored
    // smart collection instead of the filter in the inputs.
    in.source = LibrarySource::smartCollection(library().smartIDs[0]);
    computeWith(s, in);
}
// The same list copied out as photos, the shape the model's readers get.
void BM_ComputeVisiblePhotosByCaptureDate(benchmark::State& state) {
    Library& lib = library();
    // The result is a temporary, so releasing the copied photos is timed along with making them.
    for (auto _ : state) benchmark::DoNotOptimize(VisibleList::computeVisiblePhotos(*lib.catalog, sortedBy(LibrarySort::captureDate)).size());
}

void BM_VisibleCacheHit(benchmark::State& state) {
    Library& lib = library();
    VisibleList list;
    const VisibleInputs in = sortedBy(LibrarySort::captureDate);
    // This untimed call fills the cache. Neither the inputs nor the catalog change afterwards, so
    // the loop measures hits alone.
    list.visibleIDs(*lib.catalog, in);
    for (auto _ : state) benchmark::DoNotOptimize(list.visibleIDs(*lib.catalog, in).ids.data());
}

void BM_SidebarRebuild(benchmark::State& state) {
    Library& lib = library();
    SidebarSummaryStore store;
    for (auto _ : state) {
        store.rebuild(*lib.catalog);
        benchmark::DoNotOptimize(store.editedCount());
    }
}

// Recipe writes go through the catalog outside the timed region; only the store's update is timed.
void applyChanges(benchmark::State& state, int count) {
    Library& lib = library();
    SidebarSummaryStore store;
    // The store must match the catalog before the first incremental update, because
    // applyRecipeChanges is told only which photos changed.
    store.rebuild(*lib.catalog);
    std::unordered_set<Uuid> ids;
    // With up to 1,000 ids the largest product is 999 * 97 = 96,903, so the modulo never wraps and
    // the ids are distinct. A count of 1 picks photo 0.
    for (int i = 0; i < count; ++i) ids.insert(lib.catalog->photos()[(i * 97) % kPhotos].id);
    double exposure = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<Uuid, LookRecipe> recipes;
        // The values run 0.5, 1.0, 1.5, 0 and repeat, so one round in four is unedited. They are
        // exact in binary, which lets the test for 0 below work.
        exposure = exposure > 1 ? 0 : exposure + 0.5;  // alternates edited and unedited values
        for (const auto& id : ids) {
            LookRecipe r = lib.catalog->photos()[lib.catalog->index().at(id)].recipe;
            // A round at 0 replaces the whole recipe, look included. Later rounds read that stored
            // recipe back, so the generated looks of these photos are gone from then on.
            r = exposure == 0 ? uneditedLookRecipe() : r;
            r.exposure = exposure;
            recipes[id] = r;
        }
        // The catalog reads its time from this clock, so each write sees a later time than the one
        // before.
        lib.clock = lib.clock + 1;
        // Must come before applyRecipeChanges, which receives ids and the catalog but not the
        // recipes, and so can find the new values only there.
        lib.catalog->setRecipes(recipes);
        state.ResumeTiming();
        store.applyRecipeChanges(ids, *lib.catalog);
    }
}
void BM_ApplyRecipeChanges1(benchmark::State& s) { applyChanges(s, 1); }
void BM_ApplyRecipeChanges1000(benchmark::State& s) { applyChanges(s, 1000); }

// A one-photo rating change as the model follows it: the structural signal's rebuild, then the
// visible list recomputed (the revision moved).
void BM_RatingChangeChain(benchmark::State& state) {
    Library& lib = library();
    SidebarSummaryStore store;
    VisibleList list;
    const VisibleInputs in = sortedBy(LibrarySort::captureDate);
    store.rebuild(*lib.catalog);
    // Fills the list's cache for the old revision, so the first timed round already measures a
    // recomputation after a change.
    list.visibleIDs(*lib.catalog, in);
    const Uuid id = lib.catalog->photos()[12345].id;
    int rating = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs 1, 2, 3, 4, 5, 0, so consecutive writes differ. The write itself is outside the
        // timing here.
        rating = (rating + 1) % 6;
        lib.catalog->setRating({id}, rating);
        state.ResumeTiming();
        store.rebuild(*lib.catalog);
        benchmark::DoNotOptimize(list.visibleIDs(*lib.catalog, in).ids.data());
    }
}

// The same change through the whole model: the catalog's signals, the model's sidebar rebuild
// and derived counts, and the grid's list model following with one dataChanged. Compare with
// BM_RatingChangeChain.
void BM_ModelRatingChangeChain(benchmark::State& state) {
    Library& lib = library();
    // The environment hands the model pointers to defaults and executor, so both are declared
    // before it and outlive it.
    InMemoryUserDefaults defaults;
    defaults.setString("libraryPath", "/nonexistent/Quorvel Library");
    ManualExecutor executor;
    AppModelEnvironment environment;
    environment.defaults = &defaults;
    environment.executor = &executor;
    environment.now = [&lib] { return lib.clock; };
    AppModel model(environment);
    // The same photos, batch by batch; the model's catalog is never loaded, so it saves nothing.
    const auto& photos = lib.catalog->photos();
    // The step equals the library's batch size, so each slice holds one batch and its first
    // photo's batch id fits the rest. A different step would mix batches under one id.
    for (std::size_t start = 0; start < photos.size(); start += 400) {
        std::vector<CatalogPhoto> slice(photos.begin() + static_cast<std::ptrdiff_t>(start),
                                        photos.begin() + static_cast<std::ptrdiff_t>(std::min(start + 400, photos.size())));
        model.catalog().addPhotos(slice, slice.front().importBatch, false);
    }
    // Created after the photos are in, so neither the list model's first fill nor the adding
    // counts towards dataChanges.
    VisiblePhotosModel rows(model);
    int dataChanges = 0;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++dataChanges; });
    const Uuid id = model.catalog().photos()[12345].id;
    // Starting from the stored rating makes the first write a real change too, for example from 5
    // to 0.
    int rating = model.catalog().photos()[12345].rating;
    for (auto _ : state) {
        rating = (rating + 1) % 6;
        // Unlike in BM_RatingChangeChain, the catalog write is timed here, which matters when
        // comparing the two.
        model.catalog().setRating({id}, rating);
    }
    // Divides the total by the iterations, so one dataChanged per rating change shows as 1.
    state.counters["dataChanged"] = benchmark::Counter(dataChanges, benchmark::Counter::kAvgIterations);
}

// The benchmark launch mode's view rows through the model, at the library sizes the run
// reports (state.range(0) photos of the fixed-seed library): the visible photos as records,
// and a recipe change followed by the reads a redraw makes. The ids-only reads are the
// reference the records are measured against (the list itself is cached in both).
struct ModelAt {
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;
    // The count must lie between 100 and kPhotos: the slice takes that many photos from the front
    // of the library, and the selection below reads its first 100. The model keeps pointers to
    // this object's defaults and executor, so the object must not move while the model lives.
    explicit ModelAt(std::size_t count) {
        Library& lib = library();
        defaults.setString("libraryPath", "/nonexistent/Quorvel Library");
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        environment.now = [&lib] { return lib.clock; };
        model = std::make_unique<AppModel>(environment);
        const auto& photos = lib.catalog->photos();
        const std::vector<CatalogPhoto> slice(photos.begin(), photos.begin() + static_cast<std::ptrdiff_t>(count));
        model->catalog().addPhotos(slice, Uuid::random(), false);
        model->setSource(LibrarySource::all());
        PhotoIDSet selection;
        // The active photo set below is the first of these 100, so it belongs to the selection.
        for (std::size_t i = 0; i < 100; ++i) selection.insert(slice[i].id);
        model->setSelection(std::move(selection));
        model->setActiveID(slice.front().id);
    }
};

void BM_ModelVisibleIDs(benchmark::State& state) {
    // Builds a separate model before the loop, outside the timing. The benchmark library may call
    // this function several times to settle the iteration count, and the setup then repeats.
    ModelAt at(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(at.model->visibleIDs().ids.data());
}
void BM_ModelVisiblePhotos(benchmark::State& state) {
    ModelAt at(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto photos = at.model->visiblePhotos();
        benchmark::DoNotOptimize(photos.data());
    }
}
// Each tick changes the active photo's recipe and then does the reads, all inside the timing. The
// flag swaps just the list read, so the difference between the two rows is the cost of records
// over ids.
void recipeTicks(benchmark::State& state, bool records) {
    ModelAt at(static_cast<std::size_t>(state.range(0)));
    AppModel& model = *at.model;
    int a = 0;
    for (auto _ : state) {
        // Without an active photo the tick would shrink to the reads alone; ModelAt sets one for
        // this reason.
        if (const auto active = model.catalog().photo(model.activeID())) {
            LookRecipe changed = active->recipe;
            // Exposure runs from 0.01 to 0.19, then 0, and repeats, so two consecutive ticks never
            // write the same value.
            changed.exposure = (++a % 20) * 0.01;
            model.setRecipe(changed);
        }
        if (records) {
            auto photos = model.visiblePhotos();
            benchmark::DoNotOptimize(photos.data());
        } else {
            benchmark::DoNotOptimize(model.visibleIDs().ids.data());
        }
        benchmark::DoNotOptimize(model.targetIDs().data());
        benchmark::DoNotOptimize(model.targetIDs().data());
        // Takes the address only, so the counts are not copied.
        benchmark::DoNotOptimize(&model.sidebarSummary()->counts());
    }
}
void BM_ModelRecipeTickWithIDs(benchmark::State& s) { recipeTicks(s, false); }
void BM_ModelRecipeTickWithPhotos(benchmark::State& s) { recipeTicks(s, true); }

// Benchmarks run in registration order by default. The ones that write to the shared library come
// near the end, so those above them measure the catalog as generated.
BENCHMARK(BM_ModelVisibleIDs)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelVisiblePhotos)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRecipeTickWithIDs)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRecipeTickWithPhotos)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferencePassOverPhotos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleByCaptureDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleByFileName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleByRatingDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleWithFilterText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleSmartCollectionWithText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeVisiblePhotosByCaptureDate)->Unit(benchmark::kMillisecond);
// No unit is set, so this row is reported in nanoseconds, unlike its neighbours.
BENCHMARK(BM_VisibleCacheHit);
BENCHMARK(BM_SidebarRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRecipeChanges1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyRecipeChanges1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RatingChangeChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRatingChangeChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
