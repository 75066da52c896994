// Whole rewrite, full load and an incremental save of a synthetic catalog in a temporary
// folder. Sizes: QUORVEL_BENCH_PHOTOS (default 100000).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "catalog/CatalogSQLite.hpp"

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

int photoCount() {
    const char* env = std::getenv("QUORVEL_BENCH_PHOTOS");
    return env ? std::atoi(env) : 100000;
}

CatalogPhoto syntheticPhoto(int n, const Uuid& batch) {
    CatalogPhoto p;
    p.path = "/home/me/Pictures/Quorvel Library/Originals/2025/2025-06-01/IMG_" + std::to_string(n) + ".CR3";
    p.isManaged = true;
    p.filename = "IMG_" + std::to_string(n) + ".CR3";
    p.fileSize = 25'000'000 + n;
    p.format = CaptureFormat::bayerRAW;
    p.importedAt = Date::fromSecondsSince1970(1'750'000'000 + n);
    p.importBatch = batch;
    p.captureDate = Date::fromSecondsSince1970(1'749'000'000 + n);
    p.pixelWidth = 6000;
    p.pixelHeight = 4000;
    p.info = PhotoInfo{.make = "Canon", .model = "Canon EOS R5", .lens = "RF24-70mm F2.8 L IS USM", .iso = 400,
                       .exposureTime = 1.0 / 250, .fNumber = 2.8, .focalLength = 35, .focalLength35 = 35};
    p.rating = n % 6;
    p.flag = n % 7 == 0 ? PhotoFlag::pick : PhotoFlag::none;
    p.keywords = {"summer", "alps"};
    if (n % 4 == 0) {  // a quarter of the library is edited
        p.recipe.look = PhotoLook::portrait;
        p.recipe.strength = 0.6;
        p.recipe.exposure = 0.3;
        p.editedAt = Date::fromSecondsSince1970(1'751'000'000 + n);
    }
    return p;
}

const CatalogFile& syntheticCatalog() {
    static const CatalogFile file = [] {
        CatalogFile f;
        const int count = photoCount();
        f.photos.reserve(count);
        Uuid batch = Uuid::random();
        for (int i = 0; i < count; ++i) {
            if (i % 500 == 0) batch = Uuid::random();
            f.photos.push_back(syntheticPhoto(i, batch));
        }
        for (int c = 0; c < 20; ++c) {
            PhotoCollection col{.name = "Trip " + std::to_string(c)};
            for (int i = c; i < count; i += 97) col.photoIDs.push_back(f.photos[i].id);
            f.collections.push_back(std::move(col));
        }
        f.smartCollections.push_back(SmartCollection{.name = "Picks", .filter = LibraryFilter{.flag = PhotoFlag::pick}});
        f.lastImport = f.photos.back().importBatch;
        return f;
    }();
    return file;
}

struct Library {
    fs::path folder;
    fs::path db;
    Library() {
        std::string pattern = (fs::temp_directory_path() / "quorvel-bench-catalog-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        db = folder / "Catalog.sqlite";
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void BM_ReplaceAll(benchmark::State& state) {
    const CatalogFile& file = syntheticCatalog();
    Library lib;
    CatalogSQLite store;
    store.open(lib.db);
    for (auto _ : state) store.replaceAll(file);
    state.counters["photos"] = static_cast<double>(file.photos.size());
    state.counters["dbMB"] = static_cast<double>(fs::file_size(lib.db) + fs::file_size(lib.folder / "Catalog.sqlite-wal")) / 1e6;
}

void BM_Load(benchmark::State& state) {
    const CatalogFile& file = syntheticCatalog();
    Library lib;
    {
        CatalogSQLite writer;
        writer.open(lib.db);
        writer.replaceAll(file);
        writer.close();
    }
    for (auto _ : state) {
        CatalogSQLite store;  // a launch: open, then read everything
        store.open(lib.db);
        CatalogFile loaded = store.load();
        if (loaded.photos.size() != file.photos.size()) state.SkipWithError("lost photos");
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["photos"] = static_cast<double>(file.photos.size());
}

// One debounced save after a burst of ratings: 200 changed rows in one transaction.
void BM_IncrementalSave200(benchmark::State& state) {
    const CatalogFile& file = syntheticCatalog();
    Library lib;
    CatalogSQLite store;
    store.open(lib.db);
    store.replaceAll(file);
    std::vector<std::pair<std::int64_t, CatalogPhoto>> rows;
    for (int i = 0; i < 200; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 487 % file.photos.size();
        rows.emplace_back(static_cast<std::int64_t>(at), file.photos[at]);
    }
    for (auto _ : state) {
        for (auto& [order, photo] : rows) photo.rating = (photo.rating + 1) % 6;
        CatalogSQLite::Transaction transaction(store);
        store.upsertPhotos(transaction, rows);
        transaction.commit();
    }
}

}  // namespace

BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IncrementalSave200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
