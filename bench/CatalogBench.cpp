// Whole rewrite, full load, launch, removing a photo and an incremental save of a synthetic catalog in a
// temporary folder. Sizes: QUORVEL_BENCH_PHOTOS (default 100000; 1000000 for the large
// library). Each row also reports `xScan`: its time over stepping `SELECT payload FROM
// photos` to the end on the same database in the same run, the floor SQLite itself sets.
// BM_PayloadParse and BM_PayloadDecode split one thread's decoding of every payload into
// the JSON parse alone and the whole record decode, the share a faster parser could save;
// BM_PayloadDecodeLoadReader decodes them as the load does.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "catalog/Catalog.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/detail/PhotoPayloadReader.hpp"
#include "platform/base/LargeBlocks.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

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

// The synthetic catalog written once into a library folder shared by the reading rows.
const Library& writtenLibrary() {
    static const std::unique_ptr<Library> lib = [] {
        auto l = std::make_unique<Library>();
        CatalogSQLite writer;
        writer.open(l->db);
        writer.replaceAll(syntheticCatalog());
        writer.close();
        return l;
    }();
    return *lib;
}

// Seconds to step every payload of the written library (page cache warm after the first).
double payloadScanSeconds() {
    static const double seconds = [] {
        const fs::path db = writtenLibrary().db;
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            sqlite3* handle = nullptr;
            if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, "SELECT payload FROM photos;", -1, &stmt, nullptr);
            std::size_t bytes = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
            sqlite3_finalize(stmt);
            sqlite3_close_v2(handle);
            benchmark::DoNotOptimize(bytes);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

// Times each iteration by hand so the row can report its ratio to the payload scan;
// `untimed` runs first in each iteration, outside the clock.
template <class Untimed, class Body>
void timedRows(benchmark::State& state, Untimed untimed, Body body) {
    const double scan = payloadScanSeconds();
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        untimed();
        const auto start = std::chrono::steady_clock::now();
        body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++rounds;
    }
    if (rounds > 0) state.counters["xScan"] = total / rounds / scan;
    state.counters["scanMs"] = scan * 1e3;
}

template <class Body>
void timedRows(benchmark::State& state, Body body) {
    timedRows(state, [] {}, body);
}

void BM_PayloadScan(benchmark::State& state) {
    timedRows(state, [] {
        payloadScanSeconds();
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(writtenLibrary().db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, "SELECT payload FROM photos;", -1, &stmt, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close_v2(handle);
        benchmark::DoNotOptimize(bytes);
    });
}

// Open and load in one call, as the application launches: the Catalog object on the
// library folder, its load (database read, records, lookups). Destroying the catalog is
// not part of a launch and falls outside the timed region.
void BM_Launch(benchmark::State& state) {
    const fs::path folder = writtenLibrary().folder;
    const std::size_t expected = syntheticCatalog().photos.size();
    ManualExecutor executor;
    std::unique_ptr<Catalog> catalog;
    timedRows(state, [&] {
        catalog.reset();  // the previous round's, before the clock starts
    }, [&] {
        CatalogServices services;
        services.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(services), folder);
        catalog->load();
        if (catalog->photos().size() != expected) state.SkipWithError("lost photos");
    });
    catalog.reset();
}

// Removing the first photo of a loaded library, the case where every other record moves up
// one place. The store is closed first, so nothing reaches the shared library on disk.
void BM_RemoveFirstPhoto(benchmark::State& state) {
    ManualExecutor executor;
    CatalogServices services;
    services.executor = &executor;
    Catalog catalog(std::move(services), writtenLibrary().folder);
    catalog.load();
    catalog.closeStore();
    timedRows(state, [&] { catalog.removePhotos({catalog.photos().front().id}, false); });
}

// Bytes handed out by the allocator, large blocks it maps on their own and the large-block
// pool's included.
std::size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + largeblocks::usage().liveBytes;
}

// Heap bytes per loaded photo, records and lookups included (the allocator's own count,
// SQLite's page cache excluded: the database is closed before counting).
void BM_BytesPerPhoto(benchmark::State& state) {
    const fs::path folder = writtenLibrary().folder;
    const std::size_t expected = syntheticCatalog().photos.size();
    ManualExecutor executor;
    double perPhoto = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = heapBytes();
        {
            CatalogServices services;
            services.executor = &executor;
            auto catalog = std::make_unique<Catalog>(std::move(services), folder);
            catalog->load();
            if (catalog->photos().size() != expected) state.SkipWithError("lost photos");
            catalog->closeStore();
            malloc_trim(0);
            const std::size_t after = heapBytes();
            perPhoto = (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(expected);
        }
    }
    state.counters["bytesPerPhoto"] = perPhoto;
}

// Steps every payload of the written library through `use` (one thread).
template <class Use>
void forEachPayload(Use use) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(writtenLibrary().db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT payload FROM photos;", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        use(std::string_view(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close_v2(handle);
}

void BM_PayloadParse(benchmark::State& state) {
    timedRows(state, [] {
        forEachPayload([](std::string_view payload) { benchmark::DoNotOptimize(nlohmann::json::parse(payload)); });
    });
}

void BM_PayloadDecode(benchmark::State& state) {
    timedRows(state, [] {
        forEachPayload([](std::string_view payload) { benchmark::DoNotOptimize(CatalogPhoto::decode(payload)); });
    });
}

// The same records through the load's own reader (the fast parse, the strict one behind it).
void BM_PayloadDecodeLoadReader(benchmark::State& state) {
    catalog::detail::PhotoPayloadReader reader;
    timedRows(state, [&] {
        forEachPayload([&](std::string_view payload) { benchmark::DoNotOptimize(reader.read(payload)); });
    });
}

std::uintmax_t logBytes(const Library& lib) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(lib.folder / "Catalog.sqlite-wal", ec);
    return ec ? 0 : size;
}

// Writes the synthetic catalog into a new library each round with `write(store)`. `logMB` is
// the largest log seen when a checkpoint is asked for (the veto is asked first); with
// `keepLog`, the veto keeps the log until the untimed close. `dbMB` is the database file
// after the close.
template <class Write>
void writeIntoNewLibrary(benchmark::State& state, bool keepLog, Write write) {
    const double scan = payloadScanSeconds();
    double total = 0;
    int rounds = 0;
    double logMB = 0;
    double dbMB = 0;
    for (auto _ : state) {
        Library lib;
        CatalogSQLite store;
        store.open(lib.db);
        store.setCheckpointVeto([&] {
            logMB = std::max(logMB, static_cast<double>(logBytes(lib)) / 1e6);
            return keepLog;
        });
        const auto start = std::chrono::steady_clock::now();
        write(store);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++rounds;
        store.setCheckpointVeto(nullptr);
        store.close();
        dbMB = static_cast<double>(fs::file_size(lib.db)) / 1e6;
    }
    state.counters["xScan"] = total / rounds / scan;
    state.counters["scanMs"] = scan * 1e3;
    state.counters["logMB"] = logMB;
    state.counters["dbMB"] = dbMB;
}

// A whole rewrite into an empty database in one transaction: every row is new. Its log is
// the transaction's whole; the checkpoint falls in the untimed close.
void BM_ReplaceAll(benchmark::State& state) {
    writeIntoNewLibrary(state, true, [](CatalogSQLite& store) { store.replaceAll(syntheticCatalog()); });
}

// The same catalog written in steps, as a migration writes it; the checkpoint after every
// step is timed, and the log is the largest one step left.
void BM_WriteNewInSteps(benchmark::State& state) {
    writeIntoNewLibrary(state, false, [](CatalogSQLite& store) { store.writeNewInSteps(syntheticCatalog()); });
}

// A whole rewrite (as after a failed save) of the written library with 200 photos changed.
void BM_RewriteChanged200(benchmark::State& state) {
    CatalogFile file = syntheticCatalog();
    Library lib;
    CatalogSQLite store;
    store.open(lib.db);
    store.replaceAll(file);
    store.setCheckpointVeto([] { return true; });
    double logMB = 0;
    timedRows(state, [&] {
        for (int i = 0; i < 200; ++i) {
            CatalogPhoto& photo = file.photos[static_cast<std::size_t>(i) * 487 % file.photos.size()];
            photo.rating = (photo.rating + 1) % 6;
        }
        store.replaceAll(file);
        logMB = std::max(logMB, static_cast<double>(logBytes(lib)) / 1e6);
    });
    state.counters["logMB"] = logMB;
    store.setCheckpointVeto(nullptr);
    store.close();
    state.counters["dbMB"] = static_cast<double>(fs::file_size(lib.db)) / 1e6;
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
    timedRows(state, [&] {
        CatalogSQLite store;  // the store alone: open, then read everything
        store.open(lib.db);
        CatalogFile loaded = store.load();
        if (loaded.photos.size() != file.photos.size()) state.SkipWithError("lost photos");
        benchmark::DoNotOptimize(loaded);
    });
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
    timedRows(state, [&] {
        for (auto& [order, photo] : rows) photo.rating = (photo.rating + 1) % 6;
        CatalogSQLite::Transaction transaction(store);
        store.upsertPhotos(transaction, rows);
        transaction.commit();
    });
}

}  // namespace

BENCHMARK(BM_PayloadScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Launch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BytesPerPhoto)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PayloadParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PayloadDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PayloadDecodeLoadReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_RemoveFirstPhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_WriteNewInSteps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_RewriteChanged200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_IncrementalSave200)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
