/*
 * Gives each GoogleTest case a fresh TestCatalog with short forwards to its helpers, and ends the
 * test in SetUp() if the catalog did not load.
 */
#pragma once
// The test catalog as a GoogleTest fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestCatalog.hpp"

namespace quorvel::testing {

class AppModelTest : public ::testing::Test {
protected:
    TestCatalog harness;
    // Refers into `harness`, so it must stay declared after it.
    std::unique_ptr<Catalog>& catalog = harness.catalog;

    void SetUp() override { ASSERT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or(""); }

    static CatalogPhoto photo(const std::string& filename, Date importedAt = day(2025, 3, 3), Uuid batch = {}) {
        return TestCatalog::photo(filename, importedAt, batch);
    }
    std::vector<Uuid> add(const std::vector<CatalogPhoto>& photos, bool asLastImport = false) {
        // A failed add is reported, but the test goes on.
        EXPECT_TRUE(harness.add(photos, asLastImport));
        std::vector<Uuid> ids;
        for (const auto& p : photos) ids.push_back(p.id);
        return ids;
    }
    static LookRecipe editedRecipe(double exposure = 0.5) { return TestCatalog::editedRecipe(exposure); }
};

}  // namespace quorvel::testing
