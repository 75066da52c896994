#pragma once
// A library on a temporary folder, a manual main executor and a task pool, for the import
// session tests: the session's work runs on the pool and comes back through the executor,
// which the test drains until a condition holds.
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorvel::testing {

class ImportSessionFixture : public ::testing::Test {
protected:
    ImportSessionFixture() {
        catalog.emplace(CatalogServices{&executor, nullptr, nullptr, &pool}, libraryFolder.path() / "Library");
        catalog->load();
    }
    ~ImportSessionFixture() override {
        if (catalog) {
            EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
        }
        catalog.reset();
    }

    // Drains the executor until `done` holds; false after 30 s.
    template <class F>
    bool drainUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A session over `source`, scanned, with its candidates' capture dates read.
    std::unique_ptr<ImportSession> scanned(ImportSource source, ImportServices s) {
        auto session = std::make_unique<ImportSession>(std::move(source), std::move(s));
        bool finished = false;
        session->scan(*catalog, [&] { finished = true; });
        // Capture dates are read after the listing; a run starts from the settled candidates,
        // so a late date cannot signal inside what a test measures.
        EXPECT_TRUE(drainUntil([&] { return finished && !session->isReadingDates(); }));
        return session;
    }

    std::vector<Uuid> importAll(ImportSession& session) {
        std::optional<std::vector<Uuid>> ids;
        session.importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
        EXPECT_TRUE(drainUntil([&] { return ids.has_value(); }));
        return ids.value_or(std::vector<Uuid>{});
    }

    // A library photo of that name and size.
    void addLibraryPhoto(const std::string& filename, std::int64_t size) {
        CatalogPhoto photo;
        photo.filename = filename;
        photo.fileSize = size;
        photo.path = (libraryFolder.path() / "elsewhere" / filename).string();
        catalog->addPhotos({photo}, Uuid::random(), false);
    }

    TempFolder libraryFolder;
    TempFolder files;
    ManualExecutor executor;
    TaskPool pool{8};
    std::optional<Catalog> catalog;
};

}  // namespace quorvel::testing
