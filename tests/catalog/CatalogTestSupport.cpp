/*
 * Makes catalog records filled from a number, reads a file back as raw bytes and asks SQLite
 * whether a database is sound. sampleCatalog builds its photos with samplePhoto, counting up from
 * 0, then takes a photo id and an import batch from them, so its first collection and its last
 * import point into the same catalog. Ids such as importBatch are drawn at random, so two calls
 * with one number differ and a test has to keep the object it wrote to compare with.
 */
#include "CatalogTestSupport.hpp"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace quorvel::testing {

std::string integrityCheck(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    std::string result;
    // Without SQLITE_OPEN_CREATE a missing file fails here instead of becoming a new, empty
    // database that would pass the check.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = "cannot open";
    } else {
        // The callback runs once for each result row; several findings are joined without a
        // separator, and returning 0 lets SQLite go on.
        sqlite3_exec(
            db, "PRAGMA integrity_check;",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "null";
                return 0;
            },
            &result, nullptr);
    }
    // SQLite can leave a handle even after a failed open, so both paths close it; closing null
    // does nothing.
    sqlite3_close(db);
    return result;
}


CatalogPhoto samplePhoto(int n) {
    CatalogPhoto p;
    p.path = "/photos/2025/IMG_" + std::to_string(n) + ".CR3";
    // Fields cycle at different lengths: n = 3 is unmanaged, RAW, rated 3 and picked, while n = 4
    // is managed, processed, rated 4 and rejected.
    p.isManaged = n % 2 == 0;
    p.filename = "IMG_" + std::to_string(n) + ".CR3";
    p.fileSize = 20'000'000 + n;
    p.format = n % 3 == 0 ? CaptureFormat::bayerRAW : CaptureFormat::processed;
    p.importedAt = Date::fromSecondsSince1970(1'750'000'000 + n);
    p.importBatch = Uuid::random();
    p.captureDate = Date::fromSecondsSince1970(1'749'000'000 + n);
    p.pixelWidth = 6000;
    p.pixelHeight = 4000;
    p.info = PhotoInfo{.make = "Canon", .model = "Canon EOS R5", .lens = "RF 24-70mm", .iso = 100 + n,
                       .exposureTime = 0.004, .fNumber = 2.8, .focalLength = 35, .focalLength35 = 35,
                       .latitude = 48.85661, .longitude = 2.35222};
    p.recipe.look = PhotoLook::portrait;
    p.recipe.strength = 0.25 + n * 0.001;
    p.recipe.exposure = -0.5;
    p.rating = n % 6;
    p.flag = n % 2 ? PhotoFlag::pick : PhotoFlag::reject;
    // Both kinds of quote and a piece of SQL: keywords pasted into a statement instead of bound to
    // it would break it.
    p.keywords = {"trip", "o'brien \"quoted\"", "'); DROP TABLE photos; --"};
    p.editedAt = Date::fromSecondsSince1970(1'751'000'000 + n);
    p.cullingScore = PhotoCullingScore{.eyesOpen = 0.75, .sharpness = 120.5, .aesthetics = std::nullopt};
    p.handoffModifiedAt = 1'751'000'000'123.0 + n;
    p.syncSHA256 = "ab12";
    p.syncRecipeAt = 1'751'000'000'456.0;
    p.colorLabel = ColorLabel::green;
    p.snapshots = {PhotoSnapshot{.id = Uuid::random(), .name = "Before crop",
                                 .createdAt = Date::fromSecondsSince1970(1'750'500'000), .recipe = p.recipe}};
    p.virtualCopyOf = Uuid::random();
    p.copyName = "Copy 1";
    p.sourceFingerprint = "fp-" + std::to_string(n);
    return p;
}

CatalogFile sampleCatalog(int photos) {
    CatalogFile file;
    for (int i = 0; i < photos; ++i) file.photos.push_back(samplePhoto(i));
    const Date created = Date::fromSecondsSince1970(1'750'000'000);
    file.collections = {
        PhotoCollection{.id = Uuid::random(), .name = "Trip", .photoIDs = {file.photos.front().id},
                        .createdAt = created, .tripDescription = "Alps"},
        PhotoCollection{.id = Uuid::random(), .name = "Empty", .photoIDs = {}, .createdAt = created},
    };
    file.smartCollections = {
        SmartCollection{.id = Uuid::random(), .name = "Picks", .filter = LibraryFilter{.flag = PhotoFlag::pick}},
        SmartCollection{.id = Uuid::random(), .name = "Red raws", .symbol = "camera",
                        .filter = LibraryFilter{.text = "alps", .minimumRating = 3, .colorLabel = ColorLabel::red,
                                                .rawOnly = true}},
    };
    // Each photo has a batch of its own, so this names the batch of the last photo alone.
    file.lastImport = file.photos.empty() ? Uuid::random() : file.photos.back().importBatch;
    return file;
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace quorvel::testing
