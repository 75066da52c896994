#pragma once
// One unit of database work, taken from the catalog's pending marks on the main executor
// and carried by value to the save queue.
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/CatalogFile.hpp"
#include "catalog/CatalogPhoto.hpp"
#include "catalog/PhotoCollection.hpp"
#include "catalog/SmartCollection.hpp"
#include "catalog/detail/SaveTracker.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct SQLiteDelta {
    // Rows to insert or replace: (sort order, photo).
    std::vector<std::pair<std::int64_t, CatalogPhoto>> upserted;
    // Rows to delete; deletions are written before insertions.
    std::unordered_set<Uuid> deleted;
    // Present: rewrite the whole table; absent: leave it.
    std::optional<std::vector<PhotoCollection>> collections;
    std::optional<std::vector<SmartCollection>> smartCollections;
    // Absent: leave the key; present with a UUID: write it; present without one: delete it.
    std::optional<std::optional<Uuid>> lastImport;
    // Present: replace the whole database with this (everything above is then empty).
    std::optional<CatalogFile> fullFile;
    // With fullFile: each photo's sort order, in step with fullFile->photos, so a rewrite keeps
    // the orders later incremental writes go on from.
    std::vector<std::int64_t> fullSortOrders;

    // What the delta took from the pending marks, put back when its write fails.
    catalog::detail::SaveMarks submitted;

    bool isFull() const { return fullFile.has_value(); }
};

// The unit of work of a catalog that writes JSON through a sink instead of a database.
struct CatalogSnapshot {
    CatalogFile file;
};

}  // namespace quorvel
