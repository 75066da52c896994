#pragma once
// A library on a temporary folder, a manual main executor and a task pool, for the import
// session tests: the session's work runs on the pool and comes back through the executor,
// which the test drains until a condition holds.
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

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
