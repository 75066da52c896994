#pragma once
// A real catalog on a temporary library folder, filled with records only (no image files).
// Its saves are debounced on a manual executor that the tests never advance, so nothing
// is written after the initial load. Free of any test framework.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

namespace quorvel::testing {

class TempLibrary {
public:
    TempLibrary() {
        std::mt19937_64 random{std::random_device{}()};
        path_ = std::filesystem::temp_directory_path() / ("quorvel-appmodel-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempLibrary() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline Date day(int year, int month, int dayOfMonth, int hour = 12) {
    // Days from civil (proleptic Gregorian), then seconds since 1970.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    return Date::fromSecondsSince1970(static_cast<double>(days) * 86400.0 + hour * 3600.0);
}

class TestCatalog {
public:
    Date wallClock = day(2025, 6, 1);
    ManualExecutor executor;
    TempLibrary library;
    std::unique_ptr<Catalog> catalog;

    TestCatalog() {
        CatalogServices services;
        services.executor = &executor;
        services.now = [this] { return wallClock; };
        catalog = std::make_unique<Catalog>(std::move(services), library.path() / "Library");
        catalog->load();
    }

    static CatalogPhoto photo(const std::string& filename, Date importedAt = day(2025, 3, 3), Uuid batch = {}) {
        CatalogPhoto p;
        p.filename = filename;
        p.path = "/Volumes/Card/DCIM/100TRIP/" + filename;
        p.fileSize = 1000;
        p.importedAt = importedAt;
        p.importBatch = batch;
        return p;
    }

    // Adds the photos in order; whether every one was taken.
    bool add(const std::vector<CatalogPhoto>& photos, bool asLastImport = false) {
        return catalog->addPhotos(photos, photos.empty() ? Uuid{} : photos.front().importBatch, asLastImport).empty();
    }

    static LookRecipe editedRecipe(double exposure = 0.5) {
        LookRecipe recipe = uneditedLookRecipe();
        recipe.exposure = exposure;
        return recipe;
    }
};

}  // namespace quorvel::testing
