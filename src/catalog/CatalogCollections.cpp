// Manual collections and smart collections. Each operation edits a copy of its list and assigns
// it once; the setter counts, marks the list for saving, signals and schedules the save.
#include <algorithm>
#include <unordered_map>

#include "catalog/Catalog.hpp"
#include "catalog/detail/CatalogJsonFields.hpp"
#include "platform/base/Check.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

template <class Record>
bool canEncode(const Record& record) {
    try {
        (void)catalog::detail::dump(record.toJson());
        return true;
    } catch (const JsonEncodingError&) {
        return false;
    }
}

// Records already stored were checked when they came in (or were read from the catalog); only
// the others are encoded, so adding one photo to a large collection stays cheap.
template <class Record>
bool canStoreList(const std::vector<Record>& incoming, const std::vector<Record>& stored) {
    std::unordered_map<Uuid, const Record*> byID;
    byID.reserve(stored.size());
    for (const Record& record : stored) byID.emplace(record.id, &record);
    for (const Record& record : incoming) {
        const auto same = byID.find(record.id);
        if (same != byID.end() && *same->second == record) continue;
        if (!canEncode(record)) return false;
    }
    return true;
}

}  // namespace

bool Catalog::canStore(const std::vector<PhotoCollection>& collections) const {
    return canStoreList(collections, collections_);
}

bool Catalog::canStore(const std::vector<SmartCollection>& smartCollections) const {
    return canStoreList(smartCollections, smartCollections_);
}

std::optional<PhotoCollection> Catalog::createCollection(const std::string& name, const std::vector<Uuid>& photoIDs,
                                                         std::optional<std::string> tripDescription) {
    QUORVEL_CHECK(onMainExecutor());
    PhotoCollection collection;
    collection.id = Uuid::random();
    collection.name = trimmedWhitespaceAndNewlines(name);
    if (collection.name.empty()) collection.name = "Collection";
    collection.photoIDs = photoIDs;
    collection.createdAt = currentTime();
    collection.tripDescription = std::move(tripDescription);

    std::vector<PhotoCollection> collections = collections_;
    collections.push_back(collection);
    setCollections(std::move(collections));
    if (collections_.empty() || collections_.back().id != collection.id) return std::nullopt;
    return collection;
}

void Catalog::addPhotosToCollection(const std::vector<Uuid>& photoIDs, const Uuid& collectionID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto found = std::find_if(collections_.begin(), collections_.end(),
                                    [&](const PhotoCollection& c) { return c.id == collectionID; });
    if (found == collections_.end()) return;

    // An id repeated in the given list joins once, like one already in the collection.
    std::unordered_set<Uuid> present(found->photoIDs.begin(), found->photoIDs.end());
    std::vector<Uuid> added;
    for (const Uuid& id : photoIDs)
        if (present.insert(id).second) added.push_back(id);
    if (added.empty()) return;

    std::vector<PhotoCollection> collections = collections_;
    std::vector<Uuid>& members = collections[static_cast<std::size_t>(found - collections_.begin())].photoIDs;
    members.insert(members.end(), added.begin(), added.end());
    setCollections(std::move(collections));
}

void Catalog::removePhotosFromCollection(const std::unordered_set<Uuid>& photoIDs, const Uuid& collectionID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto found = std::find_if(collections_.begin(), collections_.end(),
                                    [&](const PhotoCollection& c) { return c.id == collectionID; });
    if (found == collections_.end()) return;

    std::vector<PhotoCollection> collections = collections_;
    std::erase_if(collections[static_cast<std::size_t>(found - collections_.begin())].photoIDs,
                  [&](const Uuid& id) { return photoIDs.contains(id); });
    // Stored and saved even when no id was a member.
    setCollections(std::move(collections));
}

std::optional<SmartCollection> Catalog::createSmartCollection(const std::string& name, const LibraryFilter& filter) {
    QUORVEL_CHECK(onMainExecutor());
    SmartCollection collection;
    collection.id = Uuid::random();
    collection.name = trimmedWhitespaceAndNewlines(name);
    if (collection.name.empty()) collection.name = "Smart Collection";
    collection.symbol = "sparkle.magnifyingglass";
    collection.filter = filter;

    std::vector<SmartCollection> collections = smartCollections_;
    collections.push_back(collection);
    setSmartCollections(std::move(collections));
    if (smartCollections_.empty() || smartCollections_.back().id != collection.id) return std::nullopt;
    return collection;
}

void Catalog::deleteSmartCollection(const Uuid& id) {
    QUORVEL_CHECK(onMainExecutor());
    std::vector<SmartCollection> collections = smartCollections_;
    std::erase_if(collections, [&](const SmartCollection& c) { return c.id == id; });
    // Stored and saved even when no smart collection had that id.
    setSmartCollections(std::move(collections));
}

}  // namespace quorvel
