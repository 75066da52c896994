// A whole import run: 100 24 MP camera JPEGs with embedded previews, chosen as one folder,
// copied into a fresh library (metadata, 512-pixel thumbnail, copy, one catalog batch).
// Rates are per wall-clock second. The run reports the shares of the workers' time spent
// reading metadata and copying; the reference is the same metadata read, one file after
// another on one thread, so "speedup" is the import's files per second over the
// reference's.
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"
#include "GeneratedJpegFolder.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;

// The card: generated camera JPEGs in one folder for the whole run.
using Source = bench::GeneratedJpegFolder;

const Source& source() {
    static const Source s("import", kFiles, "card");
    return s;
}

void BM_ImportCopyOn(benchmark::State& state) {
    const Source& src = source();
    ManualExecutor executor;
    TaskPool pool;
    std::atomic<std::int64_t> readNs{0}, copyNs{0};
    ImportServices services{&executor, &pool, nullptr};
    services.readMetadata = [&](const fs::path& file, int edge) {
        const auto start = Clock::now();
        auto r = PhotoMetadata::readWithThumbnail(file, edge);
        readNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        return r;
    };
    services.copyFile = [&](const fs::path& from, const fs::path& folder, std::string_view name) {
        const auto start = Clock::now();
        auto r = copyNoReplace(from, folder, name);
        copyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        return r;
    };
    auto drainUntil = [&](auto done) {
        while (!done())
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };

    std::size_t imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path libraryFolder = src.folder() / "library";
        std::optional<Catalog> catalog(std::in_place, CatalogServices{&executor, nullptr, nullptr, &pool}, libraryFolder);
        catalog->load();
        ImportSession session(ImportSource::files({src.folder() / "card"}), services);
        bool scanned = false;
        session.scan(*catalog, [&] { scanned = true; });
        drainUntil([&] { return scanned; });
        session.setCopyIntoLibrary(true);
        state.ResumeTiming();

        std::optional<std::vector<Uuid>> ids;
        session.importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
        drainUntil([&] { return ids.has_value(); });

        state.PauseTiming();
        imported = ids->size();
        if (imported != src.files().size()) state.SkipWithError("not every file was imported");
        catalog->saveQueue().waitUntilIdle();
        catalog.reset();
        std::error_code ignored;
        fs::remove_all(libraryFolder, ignored);
        state.ResumeTiming();
    }
    const double read = double(readNs.load()) / 1e9, copy = double(copyNs.load()) / 1e9;
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(src.bytes()));
    state.counters["read_share"] = read / (read + copy);
    state.counters["copy_share"] = copy / (read + copy);
    // The metadata read alone, per worker-second: comparable with the reference below.
    state.counters["read_files_per_worker_s"] = double(state.iterations() * std::int64_t(src.files().size())) / read;
    state.SetLabel("items/s = files per second");
}

void BM_MetadataReference(benchmark::State& state) {
    const Source& src = source();
    for (auto _ : state) {
        for (const fs::path& file : src.files()) {
            auto r = PhotoMetadata::readWithThumbnail(file, 512);
            if (!r.thumbnail || r.pixelWidth < 1) state.SkipWithError("unreadable generated file");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
    state.SetLabel("items/s = files per second, one thread");
}

// A card of 2,000 small camera JPEGs: the scan until the sheet can show the candidates, and
// (counter) until every capture date has been read. The reference is a bare listing of the
// same folder with one stat per file.
constexpr int kCardFiles = 2000;

const Source& card() {
    static const Source s("scan", kCardFiles, "DCIM/100CANON", 1200, 800);
    return s;
}

void BM_ListingReference(benchmark::State& state) {
    const Source& src = card();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(src.folder() / "DCIM")) {
            std::error_code ec;
            n += entry.is_regular_file(ec) && fs::file_size(entry.path(), ec) > 0;
        }
        if (n != src.files().size()) state.SkipWithError("listing missed files");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
}

void BM_ScanCard(benchmark::State& state) {
    const Source& src = card();
    ManualExecutor executor;
    TaskPool pool;
    ImportServices services{&executor, &pool, nullptr};
    const fs::path libraryFolder = src.folder() / "library";
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, libraryFolder);
    catalog.load();
    auto drainUntil = [&](auto done) {
        while (!done())
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    double datesSeconds = 0;
    for (auto _ : state) {
        // Timed up to the moment the candidates are published (the sheet can show them),
        // not to the end of the executor's drain, which may already run later work.
        ImportSession session(ImportSource::card(CardVolume{src.folder(), "CARD", true}), services);
        bool scanned = false;
        const auto start = Clock::now();
        Clock::time_point published;
        session.scan(catalog, [&] {
            published = Clock::now();
            scanned = true;
        });
        drainUntil([&] { return scanned; });
        state.SetIterationTime(std::chrono::duration<double>(published - start).count());
        if (session.candidates().size() != src.files().size()) state.SkipWithError("scan missed files");
        // The capture dates that arrive after the listing, as their own counter.
        drainUntil([&] { return !session.isReadingDates(); });
        datesSeconds += std::chrono::duration<double>(Clock::now() - published).count();
        if (session.dayGroups().size() != 1 || session.dayGroups()[0].title != "Saturday 1 June")
            state.SkipWithError("the capture dates did not arrive");
        // Each scan starts as the sheet's does, with the pool's threads idle.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    state.counters["dates_read_ms"] = 1000.0 * datesSeconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
}

BENCHMARK(BM_ListingReference)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ScanCard)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_MetadataReference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportCopyOn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
