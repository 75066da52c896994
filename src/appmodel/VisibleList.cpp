/*
 * Turns a source, a filter and a sort into an ordered list of photos. The steps work on positions
 * in Catalog::photos(): the source picks them, the filter narrows them, and one sort orders them,
 * with descending made by reversal. visibleIDs() runs these steps only when its cache key differs
 * and keeps just the ids, while visiblePhotos() looks the records up again from those ids. A
 * recomputation also parks the list it replaces until takeReplacedIDs() collects it.
 */
#include "appmodel/VisibleList.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "appmodel/FilterMatch.hpp"
#include "appmodel/PhotoOrder.hpp"
#include "catalog/Catalog.hpp"
#include "platform/text/NaturalOrder.hpp"

namespace quorvel {

namespace {

using Positions = std::vector<std::size_t>;
using Kind = LibrarySource::Kind;

const SmartCollection* findSmart(const Catalog& catalog, const Uuid& id) {
    for (const auto& smart : catalog.smartCollections())
        if (smart.id == id) return &smart;
    return nullptr;
}

const PhotoCollection* findCollection(const Catalog& catalog, const Uuid& id) {
    for (const auto& collection : catalog.collections())
        if (collection.id == id) return &collection;
    return nullptr;
}

// Any text at all counts as reading recipes, so a text filter ties the cached list to the recipe
// revision.
bool filterReadsRecipes(const LibraryFilter& f) { return f.uneditedOnly || !f.text.empty(); }

// Gives ascending positions, that is catalog order, which the stable sorts later fall back on for
// ties.
template <class Pred>
Positions select(const std::vector<CatalogPhoto>& photos, Pred pred) {
    Positions out;
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (pred(photos[i])) out.push_back(i);
    return out;
}

Positions sourcePositions(const Catalog& catalog, const VisibleInputs& in) {
    const auto& photos = catalog.photos();
    const LibrarySource& s = in.source;
    switch (s.kind()) {
        // Follows the collection's own id order instead of catalog order, and an id stored twice
        // gives two entries. An unknown collection gives an empty list.
        case Kind::collection: {
            Positions out;
            const PhotoCollection* collection = findCollection(catalog, s.id());
            if (!collection) return out;
            const auto& index = catalog.index();
            for (const auto& id : collection->photoIDs) {
                const auto it = index.find(id);
                // The positions are later used to index the photos without a check, so an id
                // missing from the index or an entry past the end has to be dropped here.
                if (it != index.end() && it->second < photos.size()) out.push_back(it->second);
            }
            return out;
        }
        case Kind::smartCollection: {
            const SmartCollection* smart = findSmart(catalog, s.id());
            if (!smart) return {};
            // This is the smart collection's own filter; the filter in the inputs narrows the
            // result further in computeVisiblePositions().
            const FilterMatcher matcher(smart->filter);
            return select(photos, [&](const CatalogPhoto& p) { return matcher.matches(p); });
        }
        case Kind::roll: return select(photos, [&](const CatalogPhoto& p) { return p.importBatch == s.id(); });
        case Kind::folder:
            // The parent must equal the folder exactly, so /a/b/1.jpg is listed under /a/b but not
            // under /a.
            return select(photos, [&](const CatalogPhoto& p) { return deletingLastPathComponent(p.path) == s.path(); });
        case Kind::all:
            // Rejected photos are hidden only for this source; a folder or a roll, for example,
            // still lists its rejected ones.
            if (in.showRejected) return select(photos, [](const CatalogPhoto&) { return true; });
            return select(photos, [](const CatalogPhoto& p) { return p.flag != PhotoFlag::reject; });
        case Kind::lastImport: {
            const auto& last = catalog.lastImport();
            if (!last) return {};
            return select(photos, [&](const CatalogPhoto& p) { return p.importBatch == *last; });
        }
        case Kind::picks: return select(photos, [](const CatalogPhoto& p) { return p.flag == PhotoFlag::pick; });
        case Kind::fiveStar: return select(photos, [](const CatalogPhoto& p) { return p.rating == 5; });
        case Kind::edited: return select(photos, [](const CatalogPhoto& p) { return p.isEdited(); });
        case Kind::rejected: return select(photos, [](const CatalogPhoto& p) { return p.flag == PhotoFlag::reject; });
    }
    return {};
}

// A photo without a capture date takes its place by import date, so it is mixed in among the dated
// ones instead of being grouped at one end.
Date shownDate(const CatalogPhoto& p) { return p.captureDate.value_or(p.importedAt); }

// The sort keys are gathered once into a compact array, so the sort itself does not
// wander through the photo records; names are read only to break a tie of dates.
struct DatedSlot {
    double date;
    int rating;
    std::size_t position;
};

// Reorders the positions in place. The rating and date functions choose what goes into the slots,
// and slots that compare equal keep the order they came in with.
template <class Less>
void sortSlots(Positions& order, const std::vector<CatalogPhoto>& photos, int (*rating)(const CatalogPhoto&),
               Date (*date)(const CatalogPhoto&), Less less) {
    std::vector<DatedSlot> slots;
    slots.reserve(order.size());
    for (const std::size_t i : order) slots.push_back({date(photos[i]).secondsSinceReferenceDate, rating(photos[i]), i});
    std::stable_sort(slots.begin(), slots.end(), less);
    for (std::size_t i = 0; i < slots.size(); ++i) order[i] = slots[i].position;
}

// Fills the rating of slots whose comparison never reads it.
int noRating(const CatalogPhoto&) { return 0; }
int ratingOf(const CatalogPhoto& p) { return p.rating; }
Date importedAt(const CatalogPhoto& p) { return p.importedAt; }

void sortAscending(Positions& order, const std::vector<CatalogPhoto>& photos, LibrarySort sort) {
    // Names come from the photo records through the slot's position, so this comparison needs the
    // same photos vector the slots were built from.
    const auto byDateThenName = [&photos](const DatedSlot& a, const DatedSlot& b) {
        if (a.date != b.date) return a.date < b.date;
        return lessByDateThenName(Date(a.date), photos[a.position].filename, Date(b.date), photos[b.position].filename);
    };
    switch (sort) {
        case LibrarySort::captureDate: sortSlots(order, photos, noRating, shownDate, byDateThenName); return;
        case LibrarySort::importDate: sortSlots(order, photos, noRating, importedAt, byDateThenName); return;
        case LibrarySort::filename: {
            // One collation key per photo; slots index `order`, so ties keep their order.
            std::vector<std::string> keys(order.size());
            for (std::size_t i = 0; i < order.size(); ++i) keys[i] = naturalSortKey(photos[order[i]].filename);
            // The slots are sorted in place of the positions, then translated back. With order {7,
            // 2, 5} and keys c, a, b the slots become {1, 2, 0} and the result is {2, 5, 7}.
            std::vector<std::size_t> slots(order.size());
            std::iota(slots.begin(), slots.end(), std::size_t{0});
            std::stable_sort(slots.begin(), slots.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
            Positions sorted(order.size());
            for (std::size_t i = 0; i < slots.size(); ++i) sorted[i] = order[slots[i]];
            order = std::move(sorted);
            return;
        }
        case LibrarySort::rating:
            // No name tie-break: equal rating and date keep their order.
            sortSlots(order, photos, ratingOf, shownDate, [](const DatedSlot& a, const DatedSlot& b) {
                // Lowest rating first and oldest first within a rating, so the reversed list
                // starts with the highest rating and its newest photo.
                if (a.rating != b.rating) return a.rating < b.rating;
                return a.date < b.date;
            });
            return;
    }
}

}  // namespace

bool VisibleList::dependsOnRecipes(const Catalog& catalog, const VisibleInputs& in) {
    if (in.source.kind() == Kind::edited) return true;
    if (filterReadsRecipes(in.filter)) return true;
    if (in.source.kind() == Kind::smartCollection) {
        const SmartCollection* smart = findSmart(catalog, in.source.id());
        // A smart collection that is not found shows no photos whatever the recipes are, so it
        // does not depend on them.
        return smart && filterReadsRecipes(smart->filter);
    }
    return false;
}

std::vector<std::size_t> VisibleList::computeVisiblePositions(const Catalog& catalog, const VisibleInputs& in) {
    const auto& photos = catalog.photos();
    Positions order = sourcePositions(catalog, in);
    // The default filter skips the matching pass and is also one of the conditions for keeping a
    // collection's own order below.
    const bool defaultFilter = isDefaultFilter(in.filter);
    if (!defaultFilter) {
        const FilterMatcher matcher(in.filter);
        std::erase_if(order, [&](std::size_t i) { return !matcher.matches(photos[i]); });
    }
    // A collection shown by capture date with no filter keeps its own order, in both directions.
    if (in.source.kind() == Kind::collection && in.sort == LibrarySort::captureDate && defaultFilter) return order;
    // Ties start from the source's order: two photos of equal rating and date in a collection keep
    // the collection's order when ascending.
    sortAscending(order, photos, in.sort);
    // Descending is the exact reverse of ascending, ties included.
    if (!in.ascending) std::reverse(order.begin(), order.end());
    return order;
}

std::vector<CatalogPhoto> VisibleList::computeVisiblePhotos(const Catalog& catalog, const VisibleInputs& in) {
    const auto& photos = catalog.photos();
    std::vector<CatalogPhoto> out;
    for (const std::size_t i : computeVisiblePositions(catalog, in)) out.push_back(photos[i]);
    return out;
}

const VisibleIDs& VisibleList::visibleIDs(const Catalog& catalog, const VisibleInputs& in) {
    const bool isAll = in.source.kind() == Kind::all;
    // Inputs that cannot affect this list are folded to a fixed value, so changing them does not
    // cost a computation. The recipe revision is 0 for a list that reads no recipes, and
    // showRejected is false for every source but `all`.
    Key key{.revision = catalog.revision(),
            .recipeRevision = dependsOnRecipes(catalog, in) ? catalog.recipeRevision() : 0,
            .source = in.source,
            .filter = in.filter,
            .sort = in.sort,
            .ascending = in.ascending,
            .showRejected = isAll && in.showRejected};
    if (key_ && *key_ == key) return cached_;
    ++computations_;
    const auto& photos = catalog.photos();
    VisibleIDs next;
    const Positions order = computeVisiblePositions(catalog, in);
    next.ids.reserve(order.size());
    next.indexMap.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        next.ids.push_back(photos[order[i]].id);
        // A repeated id overwrites its earlier position: ids A, B, A give A at 2 and B at 1. The
        // map is then smaller than the list, which VisiblePhotosModel uses to detect repeats.
        next.indexMap.insert_or_assign(next.ids.back(), i);
    }
    // Only the ids are kept (not the map), and only the oldest untaken list.
    if (!replaced_) replaced_ = std::move(cached_.ids);
    // The list and its key are replaced only once the new list is complete, so an exception while
    // computing leaves the old pair matching.
    cached_ = std::move(next);
    key_ = std::move(key);
    return cached_;
}

// Taking empties the slot, which lets the next computation park its list. The very first
// computation parks an empty list, which is still a value and differs from nothing.
std::optional<std::vector<Uuid>> VisibleList::takeReplacedIDs() { return std::exchange(replaced_, std::nullopt); }

std::vector<CatalogPhoto> VisibleList::visiblePhotos(const Catalog& catalog, const VisibleInputs& in) {
    const VisibleIDs& visible = visibleIDs(catalog, in);
    const auto& photos = catalog.photos();
    const auto& index = catalog.index();
    std::vector<CatalogPhoto> out;
    out.reserve(visible.ids.size());
    // The loop reads the cached list by reference, so it must not call visibleIDs(), which could
    // replace that list.
    for (const auto& id : visible.ids) {
        const auto it = index.find(id);
        if (it != index.end() && it->second < photos.size()) out.push_back(photos[it->second]);
    }
    return out;
}

}  // namespace quorvel
