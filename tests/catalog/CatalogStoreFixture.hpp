#pragma once
// A catalog on a temporary library folder, driven by a manual executor: timers move only
// when the test advances the clock, and queued writes are awaited before their results
// are applied.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "CatalogTestSupport.hpp"
#include "StoredRows.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"

namespace quorvel::testing {

// Deletes a catalog after checking that its lookups still agree with its photos, so every
// test that drops a catalog also checks what its operations left behind.
struct CheckedCatalogDelete {
    void operator()(Catalog* catalog) const {
        if (catalog) {
            EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
        }
        delete catalog;
    }
};
using CatalogPtr = std::unique_ptr<Catalog, CheckedCatalogDelete>;

class CatalogStoreTest : public ::testing::Test {
protected:
    // The wall clock the catalog stamps edits with.
    Date wallClock = Date::fromSecondsSince1970(1'760'000'000);
    ManualExecutor executor;
    TempFolder folder;

    std::filesystem::path library() const { return folder / "Library"; }
    std::filesystem::path database() const { return library() / "Catalog.sqlite"; }

    // Flushes the catalog; the photos whose rows that wrote.
    std::unordered_set<Uuid> rowsWrittenByFlush(Catalog& catalog) {
        return photoRowsWrittenBy(database(), [&] { EXPECT_TRUE(catalog.flush()); });
    }

    CatalogPtr makeCatalog(std::optional<std::filesystem::path> at = std::nullopt, Catalog::WriteSink sink = nullptr) {
        CatalogServices services;
        services.executor = &executor;
        services.now = [this] { return wallClock; };
        return CatalogPtr(new Catalog(std::move(services), at ? *at : library(), std::move(sink)));
    }

    CatalogPtr loadedCatalog() {
        auto catalog = makeCatalog();
        catalog->load();
        return catalog;
    }

    // Lets queued writes finish and applies their completions.
    void settle(Catalog& catalog) {
        catalog.saveQueue().waitUntilIdle();
        executor.drain();
    }

    // Reads the library as a fresh catalog sees it.
    CatalogFile reread() {
        auto catalog = makeCatalog();
        catalog->load();
        EXPECT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        return catalog->makeCatalogFile();
    }

    // A library folder whose database holds `file`.
    void writeDatabase(const CatalogFile& file) {
        std::filesystem::create_directories(library());
        CatalogSQLite store;
        store.open(library() / "Catalog.sqlite");
        store.replaceAll(file);
        store.close();
    }
};

// Holds the save queue until released, so a save handed to it stays in flight (its
// completion cannot even be posted) while the test acts.
class QueueGate {
public:
    explicit QueueGate(SerialQueue& queue) {
        queue.async([opened = opened_.get_future().share()] { opened.wait(); });
    }
    ~QueueGate() { release(); }
    void release() {
        if (!released_) opened_.set_value();
        released_ = true;
    }

private:
    std::promise<void> opened_;
    bool released_ = false;
};

// Counts committed transactions; fails the commits for which `failNext` answers true.
struct CommitCounter {
    std::shared_ptr<std::atomic<int>> commits = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> failuresLeft = std::make_shared<std::atomic<int>>(0);

    void install(CatalogSQLite& store) {
        store.setCommitVeto([commits = commits, failuresLeft = failuresLeft] {
            if (failuresLeft->load() > 0) {
                --*failuresLeft;
                return true;
            }
            ++*commits;
            return false;
        });
    }
    int count() const { return commits->load(); }
};

}  // namespace quorvel::testing
