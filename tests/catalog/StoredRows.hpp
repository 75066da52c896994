#pragma once
// What the catalog database holds, read with plain SQL as any other reader of the file would:
// which photo rows a save wrote, and the sort order each row was stored with.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/Uuid.hpp"

namespace quorvel::testing {

// Runs `sql` on the database, handing each row's first two columns to `row`.
inline void queryStoredRows(const std::filesystem::path& database, const char* sql,
                            const std::function<void(const char*, std::int64_t)>& row = nullptr) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (row) row(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_int64(stmt, 1));
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Each stored photo's sort order, by id.
inline std::unordered_map<Uuid, std::int64_t> storedSortOrders(const std::filesystem::path& database) {
    std::unordered_map<Uuid, std::int64_t> orders;
    queryStoredRows(database, "SELECT id, sort_order FROM photos;",
                    [&](const char* id, std::int64_t order) { orders[*Uuid::parse(id)] = order; });
    return orders;
}

// The photos whose rows `save` writes: every row is first given a duplicate key no photo
// has (a column the load never reads), so only rows written afterwards carry a real one.
// Without a database yet, every row the save creates counts as written.
template <class Save>
std::unordered_set<Uuid> photoRowsWrittenBy(const std::filesystem::path& database, Save save) {
    if (std::filesystem::exists(database))
        queryStoredRows(database, "UPDATE photos SET duplicate_key = '(untouched)';");
    save();
    if (!std::filesystem::exists(database)) return {};
    std::unordered_set<Uuid> written;
    queryStoredRows(database, "SELECT id, 0 FROM photos WHERE duplicate_key <> '(untouched)';",
                    [&](const char* id, std::int64_t) { written.insert(*Uuid::parse(id)); });
    return written;
}

}  // namespace quorvel::testing
