#pragma once
// The library's visible photo list: the current source's photos, narrowed by the filter and
// sorted, with a one-entry cache whose key holds every input the list depends on, so the
// many readers pay for a computation only when something relevant changed. Main thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "appmodel/LibrarySource.hpp"
#include "catalog/CatalogPhoto.hpp"
#include "catalog/LibraryFilter.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class Catalog;

// What the list depends on besides the catalog.
struct VisibleInputs {
    LibrarySource source = LibrarySource::all();
    LibraryFilter filter;
    LibrarySort sort = LibrarySort::captureDate;
    bool ascending = true;
    bool showRejected = false;  // read only for the source `all`
};

struct VisibleIDs {
    std::vector<Uuid> ids;                         // in visible order
    std::unordered_map<Uuid, std::size_t> indexMap;  // id -> position; a repeated id keeps its last
};

class VisibleList {
public:
    // From the cache when its key is unchanged; the reference stays valid until the next call.
    const VisibleIDs& visibleIDs(const Catalog& catalog, const VisibleInputs& inputs);
    // The photos of visibleIDs() in order; ids the catalog no longer holds are skipped.
    std::vector<CatalogPhoto> visiblePhotos(const Catalog& catalog, const VisibleInputs& inputs);

    // The list computed afresh, without the cache.
    static std::vector<CatalogPhoto> computeVisiblePhotos(const Catalog& catalog, const VisibleInputs& inputs);
    // The same, as positions in the catalog's photos (no copies).
    static std::vector<std::size_t> computeVisiblePositions(const Catalog& catalog, const VisibleInputs& inputs);

    // Whether the list changes with recipes (the edited source, an unedited-only or text
    // filter, of the model or of the shown smart collection).
    static bool dependsOnRecipes(const Catalog& catalog, const VisibleInputs& inputs);

    // How many times visibleIDs() computed the list; for tests.
    int computations() const { return computations_; }

    // The ids as they stood before the first computation since the last call, when the list
    // has been computed since (the list a change replaced, even when several computations
    // followed); nothing otherwise. Held until taken, so one change is seen once.
    std::optional<std::vector<Uuid>> takeReplacedIDs();

private:
    struct Key {
        std::int64_t revision = 0;
        std::int64_t recipeRevision = 0;
        LibrarySource source;
        LibraryFilter filter;
        LibrarySort sort = LibrarySort::captureDate;
        bool ascending = true;
        bool showRejected = false;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    VisibleIDs cached_;
    std::optional<std::vector<Uuid>> replaced_;
    int computations_ = 0;
};

}  // namespace quorvel
