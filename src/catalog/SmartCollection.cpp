/*
 * Converts a saved filter to and from a JSON object and hashes it for unordered containers. The
 * filter's own `toJson` and `fromJson` handle the nested value.
 */
#include "catalog/SmartCollection.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"
#include "model/HashCombine.hpp"

namespace quorvel {

using namespace catalog::detail;

Json SmartCollection::toJson() const {
    return encodingRecord("SmartCollection", [&] {
        Json j = Json::object();
        j["id"] = uuidJson(id);
        j["name"] = name;
        j["symbol"] = symbol;
        j["filter"] = filter.toJson();
        return j;
    });
}

SmartCollection SmartCollection::fromJson(const json& j) {
    return decodingRecord("SmartCollection", [&] {
        requireObject(j);
        Uuid id = asUuid(require(j, "id"), "id");
        std::string name = asString(require(j, "name"), "name");
        // Required although the struct has a default symbol: a record without the key fails
        // instead of getting that default.
        std::string symbol = asString(require(j, "symbol"), "symbol");
        LibraryFilter filter = LibraryFilter::fromJson(require(j, "filter"));
        return SmartCollection{.id = id, .name = std::move(name), .symbol = std::move(symbol), .filter = std::move(filter)};
    });
}

}  // namespace quorvel

// Mixes the same four fields that the defaulted `==` compares, so equal collections hash alike. A
// field left out of `==` must stay out of here too.
std::size_t std::hash<quorvel::SmartCollection>::operator()(const quorvel::SmartCollection& c) const noexcept {
    using namespace quorvel;
    std::size_t h = std::hash<Uuid>{}(c.id);
    hashCombine(h, std::hash<std::string>{}(c.name));
    hashCombine(h, std::hash<std::string>{}(c.symbol));
    hashCombine(h, std::hash<LibraryFilter>{}(c.filter));
    return h;
}
