// Manual collections and smart collections. Each operation edits a copy of its list and assigns
// it once; the setter counts, marks the list for saving, signals and schedules the save.
#include <algorithm>

#include "catalog/Catalog.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

PhotoCollection Catalog::createCollection(const std::string& name, const std::vector<Uuid>& photoIDs,
                                          std::optional<std::string> tripDescription) {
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
    return collection;
}

void Catalog::addPhotosToCollection(const std::vector<Uuid>& photoIDs, const Uuid& collectionID) {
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
    const auto found = std::find_if(collections_.begin(), collections_.end(),
                                    [&](const PhotoCollection& c) { return c.id == collectionID; });
    if (found == collections_.end()) return;

    std::vector<PhotoCollection> collections = collections_;
    std::erase_if(collections[static_cast<std::size_t>(found - collections_.begin())].photoIDs,
                  [&](const Uuid& id) { return photoIDs.contains(id); });
    // Stored and saved even when no id was a member.
    setCollections(std::move(collections));
}

SmartCollection Catalog::createSmartCollection(const std::string& name, const LibraryFilter& filter) {
    SmartCollection collection;
    collection.id = Uuid::random();
    collection.name = trimmedWhitespaceAndNewlines(name);
    if (collection.name.empty()) collection.name = "Smart Collection";
    collection.symbol = "sparkle.magnifyingglass";
    collection.filter = filter;

    std::vector<SmartCollection> collections = smartCollections_;
    collections.push_back(collection);
    setSmartCollections(std::move(collections));
    return collection;
}

void Catalog::deleteSmartCollection(const Uuid& id) {
    std::vector<SmartCollection> collections = smartCollections_;
    std::erase_if(collections, [&](const SmartCollection& c) { return c.id == id; });
    // Stored and saved even when no smart collection had that id.
    setSmartCollections(std::move(collections));
}

}  // namespace quorvel
