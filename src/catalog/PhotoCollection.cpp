/*
 * Converts a collection to JSON and back, and hashes it. Reading demands every key except
 * tripDescription, which is written only when set. The order of photoIDs survives the round trip
 * and counts in both the comparison and the hash, so the same photos in another order make a
 * different collection.
 */
#include "catalog/PhotoCollection.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"
#include "model/HashCombine.hpp"

namespace quorvel {

using namespace catalogjson;

Json PhotoCollection::toJson() const {
    return encodingRecord("PhotoCollection", [&] {
        Json ids = Json::array();
        for (const Uuid& photoID : photoIDs) ids.push_back(uuidJson(photoID));
        Json j = Json::object();
        j["id"] = uuidJson(id);
        j["name"] = name;
        j["photoIDs"] = std::move(ids);
        j["createdAt"] = dateJson(createdAt, "createdAt");
        if (tripDescription) j["tripDescription"] = *tripDescription;
        return j;
    });
}

PhotoCollection PhotoCollection::fromJson(const json& j) {
    return decodingRecord("PhotoCollection", [&] {
        requireObject(j);
        Uuid id = asUuid(require(j, "id"), "id");
        std::string name = asString(require(j, "name"), "name");
        const json& idList = require(j, "photoIDs");
        // Must come before the loop: nlohmann also iterates values that are not arrays, and a
        // null, having no elements, would pass as an empty collection.
        if (!idList.is_array()) failKey(JsonDecodingError::Kind::wrongType, "photoIDs", "expected an array");
        std::vector<Uuid> photoIDs;
        photoIDs.reserve(idList.size());
        // Repeated IDs are kept, and a bad element is reported under the list's key, without its
        // position.
        for (const json& e : idList) photoIDs.push_back(asUuid(e, "photoIDs"));
        const Date createdAt = asDate(require(j, "createdAt"), "createdAt");
        // Setting id and createdAt here replaces their default initializers, so no random ID or
        // current time enters a collection that was read.
        return PhotoCollection{
            .id = id,
            .name = std::move(name),
            .photoIDs = std::move(photoIDs),
            .createdAt = createdAt,
            .tripDescription = optional(j, "tripDescription", asString),
        };
    });
}

}  // namespace quorvel

std::size_t std::hash<quorvel::PhotoCollection>::operator()(const quorvel::PhotoCollection& c) const noexcept {
    using namespace quorvel;
    std::size_t h = std::hash<Uuid>{}(c.id);
    hashCombine(h, std::hash<std::string>{}(c.name));
    hashCombine(h, c.photoIDs.size());
    for (const Uuid& id : c.photoIDs) hashCombine(h, std::hash<Uuid>{}(id));
    hashCombineDouble(h, c.createdAt.secondsSinceReferenceDate);
    hashCombineOptional(h, c.tripDescription);
    return h;
}
