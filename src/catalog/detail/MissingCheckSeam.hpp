#pragma once
// Internal to the catalog and its tests: a hook into the missing-originals check, so a test
// can hold a check at the moment it is about to report.
#include <functional>
#include <utility>

#include "catalog/Catalog.hpp"

namespace quorvel::catalog::detail {

struct MissingCheckSeam {
    // Called on the check's own thread after its last cancellation test, just before it
    // reports; read when a check starts.
    static void setWillReport(Catalog& catalog, std::function<void()> hook) {
        catalog.missingCheckWillReport_ = std::move(hook);
    }
};

}  // namespace quorvel::catalog::detail
