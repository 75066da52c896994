/*
 * Derives the sidebar's counts, folder list, rolls and resume photo from the catalog. rebuild
 * walks the photo list once, gathers everything in local variables and publishes it at the end.
 * applyRecipeChanges is the cheaper path after recipe edits: it compares the given photos with the
 * edited and pick ids recorded earlier and moves only the edited totals, the unedited picks, the
 * affected rolls and the resume photo. Changes to flags, ratings, imports or collections need a
 * rebuild, because the short path does not look for them.
 */
#include "appmodel/SidebarSummaryStore.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "appmodel/FilterMatch.hpp"
#include "appmodel/PhotoOrder.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

// Gives the six fixed sources an entry before the first rebuild.
SourceCounts fixedCounts() {
    return {{LibrarySource::all(), 0},    {LibrarySource::lastImport(), 0}, {LibrarySource::picks(), 0},
            {LibrarySource::fiveStar(), 0}, {LibrarySource::edited(), 0},   {LibrarySource::rejected(), 0}};
}

// The starting value of a running latest date: below every date a photo can hold, so the
// first photo always wins.
constexpr Date kBeforeAnyDate(-std::numeric_limits<double>::max());

// Running totals of one import batch. The title is not decided here, since that needs the complete
// list of ids.
struct RollAccumulator {
    Date date = kBeforeAnyDate;
    int count = 0;
    int picks = 0;
    int flagged = 0;
    int edited = 0;
    std::vector<Uuid> ids;  // photo ids are unique, so a list serves as the batch's set
    std::vector<Uuid> sampleIDs;
};

// Stores and notifies only on a real change.
template <class T, class Signal>
void assign(SidebarSummaryStore* store, T& field, T value, Signal signal) {
    if (field == value) return;
    // Stored before the signal, so a slot that reads the field gets the new value.
    field = std::move(value);
    emit(store->*signal)();
}

}  // namespace

bool rollPrecedes(const Roll& a, const Roll& b) {
    // The id breaks ties, so rolls with equal dates do not change places when the catalog lists
    // their photos in another order.
    if (a.date != b.date) return a.date > b.date;
    return a.id.text() < b.id.text();
}

std::string rollTitle(const std::vector<Roll>& rolls, const Uuid& batch) {
    for (const auto& roll : rolls)
        if (roll.id == batch) return roll.title;
    return "Roll";
}

std::string SidebarSummaryStore::rollDateText(Date date) {
    // Made once; ICU formatters are not safe to share across threads, hence the lock.
    static std::mutex lock;
    static std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale("en_GB")));
    std::lock_guard guard(lock);
    // Without an ICU formatter, the first ten characters of the ISO text serve, the date part such
    // as 2024-05-17.
    if (!formatter) return date.iso8601().substr(0, 10);
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(date.millisecondsSince1970()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

SidebarSummaryStore::SidebarSummaryStore(QObject* parent) : QObject(parent), counts_(fixedCounts()) {}

void SidebarSummaryStore::rebuild(const Catalog& catalog) {
    // Plain counters while the photos are visited; the map is filled once at the end.
    int all = 0, lastImportCount = 0, picks = 0, fiveStar = 0, edited = 0, rejected = 0;
    const auto& smarts = catalog.smartCollections();
    // matchers, smartCounts and smarts run in parallel: index i means the same smart collection in
    // all three. Each filter is prepared once rather than for every photo.
    std::vector<FilterMatcher> matchers;
    matchers.reserve(smarts.size());
    for (const auto& smart : smarts) matchers.emplace_back(smart.filter);
    std::vector<int> smartCounts(smarts.size(), 0);
    int toCull = 0, picksUnedited = 0;
    std::unordered_set<Uuid> editedIDs, pickIDs;
    std::unordered_map<std::string, int> folders;
    std::unordered_map<Uuid, RollAccumulator> batches;
    // Batch ids in order of first appearance, which the unordered map does not record.
    std::vector<Uuid> batchOrder;
    Date latestEdit = kBeforeAnyDate, latestImport = kBeforeAnyDate;
    std::optional<Uuid> latestEdited, latestImported;
    const std::optional<Uuid>& lastImport = catalog.lastImport();
    // Photos of one batch mostly come together: the last accumulator is kept at hand.
    const Uuid* currentBatch = nullptr;
    RollAccumulator* current = nullptr;

    for (const CatalogPhoto& photo : catalog.photos()) {
        const bool isEdited = photo.isEdited();
        // Rejected photos stay out of all, picks and toCull, but the steps after this branch still
        // count them: a rejected five-star photo adds to rejected and to fiveStar.
        if (photo.flag == PhotoFlag::reject) {
            ++rejected;
        } else {
            ++all;
            if (photo.flag == PhotoFlag::none) {
                // A rating counts as a decision: an unflagged photo with 3 stars is no longer
                // waiting to be culled.
                if (photo.rating == 0) ++toCull;
            } else {
                ++picks;
                pickIDs.insert(photo.id);
                if (!isEdited) ++picksUnedited;
            }
        }
        if (photo.rating == 5) ++fiveStar;
        if (lastImport && *lastImport == photo.importBatch) ++lastImportCount;
        if (isEdited) {
            ++edited;
            editedIDs.insert(photo.id);
        }
        // Only the direct parent is counted: "/a/b/c.dng" adds to "/a/b" and not to "/a". Managed
        // photos add no folder.
        if (!photo.isManaged) ++folders[deletingLastPathComponent(photo.path)];
        // Strictly greater, so the first photo in library order wins among equal times. isEdited
        // is not asked, so an edit time counts even on a photo that is now unedited.
        if (photo.editedAt && *photo.editedAt > latestEdit) {
            latestEdit = *photo.editedAt;
            latestEdited = photo.id;
        }
        if (photo.importedAt > latestImport) {
            latestImport = photo.importedAt;
            latestImported = photo.id;
        }
        if (!currentBatch || *currentBatch != photo.importBatch) {
            auto [it, isNew] = batches.try_emplace(photo.importBatch);
            if (isNew) batchOrder.push_back(photo.importBatch);
            // Both pointers stay valid while later batches are added, because an unordered_map
            // does not move its elements when it rehashes.
            currentBatch = &it->first;
            current = &it->second;
        }
        RollAccumulator& roll = *current;
        if (photo.importedAt > roll.date) roll.date = photo.importedAt;
        ++roll.count;
        if (photo.flag == PhotoFlag::pick) ++roll.picks;
        if (photo.flag != PhotoFlag::none) ++roll.flagged;
        if (isEdited) ++roll.edited;
        roll.ids.push_back(photo.id);
        if (roll.sampleIDs.size() <= 4) roll.sampleIDs.push_back(photo.id);
        // Rejected photos are offered to the filters too; the filter alone decides whether they
        // count.
        for (std::size_t i = 0; i < matchers.size(); ++i)
            if (matchers[i].matches(photo)) ++smartCounts[i];
    }
    SourceCounts counts{{LibrarySource::all(), all},           {LibrarySource::lastImport(), lastImportCount},
                        {LibrarySource::picks(), picks},       {LibrarySource::fiveStar(), fiveStar},
                        {LibrarySource::edited(), edited},     {LibrarySource::rejected(), rejected}};
    for (const auto& [folder, count] : folders) counts[LibrarySource::folder(folder)] = count;
    const auto& collections = catalog.collections();
    for (const auto& collection : collections)
        counts[LibrarySource::collection(collection.id)] = static_cast<int>(collection.photoIDs.size());
    for (std::size_t i = 0; i < smarts.size(); ++i) counts[LibrarySource::smartCollection(smarts[i].id)] = smartCounts[i];

    // Member sets are built lazily, once per collection, only when a batch needs a title.
    std::vector<std::optional<std::unordered_set<Uuid>>> members(collections.size());
    RollList rolls;
    rolls.reserve(batchOrder.size());
    for (const Uuid& batch : batchOrder) {
        RollAccumulator& acc = batches[batch];
        std::optional<std::string> title;
        for (std::size_t c = 0; c < collections.size() && !title; ++c) {
            // A smaller collection cannot hold the whole batch, so its set is not built: a batch
            // of 40 photos passes over a collection of 12.
            if (collections[c].photoIDs.size() < acc.ids.size()) continue;
            if (!members[c]) members[c].emplace(collections[c].photoIDs.begin(), collections[c].photoIDs.end());
            const auto& set = *members[c];
            if (std::all_of(acc.ids.begin(), acc.ids.end(), [&](const Uuid& id) { return set.contains(id); }))
                title = collections[c].name;
        }
        counts[LibrarySource::roll(batch)] = acc.count;
        rolls.push_back(Roll{.id = batch,
                             .title = title ? *title : rollDateText(acc.date),
                             .date = acc.date,
                             .count = acc.count,
                             .picks = acc.picks,
                             .flagged = acc.flagged,
                             .edited = acc.edited,
                             .sampleIDs = std::move(acc.sampleIDs)});
    }
    std::stable_sort(rolls.begin(), rolls.end(), rollPrecedes);
    FolderList folderList;
    for (const auto& entry : folders) folderList.push_back(entry.first);
    std::sort(folderList.begin(), folderList.end(), [](const std::string& a, const std::string& b) { return plainLess(a, b); });

    // These sets are the baseline for applyRecipeChanges and have no signal. They are replaced
    // before the first signal below, so they already match the new catalog state when slots run.
    editedIDs_ = std::move(editedIDs);
    pickIDs_ = std::move(pickIDs);
    // The fields are published one after another: a slot on countsChanged still reads the previous
    // folders and rolls.
    assign(this, counts_, std::move(counts), &SidebarSummaryStore::countsChanged);
    assign(this, folders_, std::move(folderList), &SidebarSummaryStore::foldersChanged);
    assign(this, rolls_, std::move(rolls), &SidebarSummaryStore::rollsChanged);
    assign(this, toCullCount_, toCull, &SidebarSummaryStore::toCullCountChanged);
    assign(this, picksUneditedCount_, picksUnedited, &SidebarSummaryStore::picksUneditedCountChanged);
    assign(this, editedCount_, edited, &SidebarSummaryStore::editedCountChanged);
    assign(this, fiveStarCount_, fiveStar, &SidebarSummaryStore::fiveStarCountChanged);
    // The latest import stands in only when no photo has an edit time; an empty catalog leaves no
    // resume photo.
    assign(this, resumePhotoID_, latestEdited ? latestEdited : latestImported, &SidebarSummaryStore::resumePhotoIDChanged);
}

// Works from differences to the recorded edited ids and updates that record as it goes, so passing
// the same ids again counts nothing twice.
void SidebarSummaryStore::applyRecipeChanges(const std::unordered_set<Uuid>& ids, const Catalog& catalog) {
    if (ids.empty()) return;
    int editedDelta = 0, picksDelta = 0;
    std::unordered_map<Uuid, int> batchDeltas;
    std::optional<Uuid> candidate;
    Date candidateTime = kBeforeAnyDate;
    std::size_t candidatePosition = 0;
    const auto& index = catalog.index();
    const auto& photos = catalog.photos();
    for (const Uuid& id : ids) {
        const auto it = index.find(id);
        // Ids the catalog does not know are skipped, as are index positions beyond the photo list.
        if (it == index.end() || it->second >= photos.size()) continue;
        const CatalogPhoto& photo = photos[it->second];
        // Photos written together share one edit time; of those the earliest in library order
        // wins, as in a rebuild, whatever order the set yields them in.
        if (photo.editedAt && (*photo.editedAt > candidateTime ||
                               (candidate && *photo.editedAt == candidateTime && it->second < candidatePosition))) {
            candidate = photo.id;
            candidateTime = *photo.editedAt;
            candidatePosition = it->second;
        }
        const bool was = editedIDs_.contains(id);
        const bool now = photo.isEdited();
        // Editing an already edited photo moves no count, yet it can become the resume photo,
        // which is why the candidate is chosen before this test.
        if (was == now) continue;
        const int delta = now ? 1 : -1;
        if (now) editedIDs_.insert(id);
        else editedIDs_.erase(id);
        editedDelta += delta;
        // The opposite sign, as a pick that becomes edited leaves the unedited picks: delta +1
        // gives -1 here. Pick status is that of the last rebuild.
        if (pickIDs_.contains(id)) picksDelta -= delta;
        batchDeltas[photo.importBatch] += delta;
    }
    // When none of the given photos has an edit time, the resume photo stays as it is.
    if (candidate && candidate != resumePhotoID_) {
        resumePhotoID_ = candidate;
        emit resumePhotoIDChanged();
    }
    if (editedDelta != 0) {
        assign(this, editedCount_, std::max(0, editedCount_ + editedDelta), &SidebarSummaryStore::editedCountChanged);
        // Written in place: observers of the counts hear of it even when the number is the same.
        counts_[LibrarySource::edited()] = editedCount_;
        emit countsChanged();
    }
    if (picksDelta != 0)
        assign(this, picksUneditedCount_, std::max(0, picksUneditedCount_ + picksDelta),
               &SidebarSummaryStore::picksUneditedCountChanged);
    // Kept apart from the total: one photo edited in one roll and one reset in another give
    // editedDelta 0, yet +1 and -1 here, and both rolls must change.
    if (!batchDeltas.empty()) {
        // The changes go into a copy, so assign can compare old with new and send one signal for
        // all rolls.
        RollList next = rolls_;
        bool replaced = false;
        for (Roll& roll : next) {
            const auto found = batchDeltas.find(roll.id);
            // Edits that cancel out within a batch leave its roll untouched.
            if (found == batchDeltas.end() || found->second == 0) continue;
            roll.edited = std::max(0, roll.edited + found->second);
            replaced = true;
        }
        if (replaced) assign(this, rolls_, std::move(next), &SidebarSummaryStore::rollsChanged);
    }
}

}  // namespace quorvel
