/*
 * Turns the whole catalog into JSON and back, on two levels. toJson and fromJson work on JSON
 * values, and encoded and decode add the text step on top of them. Each entry of the three lists
 * is converted by its own type. The four members run their work inside an encodingRecord or
 * decodingRecord call that carries the record name.
 */
#include "catalog/CatalogFile.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalog::detail;

namespace {

// A missing key gives an empty list, but a value that is not an array fails. An element whose
// fromJson throws ends the loop, so a shortened list is never returned.
template <class T>
std::vector<T> decodeList(const json& object, const char* key) {
    std::vector<T> out;
    const json* list = find(object, key);
    if (!list) return out;
    if (!list->is_array()) failKey(JsonDecodingError::Kind::wrongType, key, "expected an array");
    out.reserve(list->size());
    for (const json& e : *list) out.push_back(T::fromJson(e));
    return out;
}

template <class T>
Json encodeList(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(item.toJson());
    return out;
}

}  // namespace

Json CatalogFile::toJson() const {
    return encodingRecord("CatalogFile", [&] {
        Json j = Json::object();
        j["version"] = version;
        j["photos"] = encodeList(photos);
        j["collections"] = encodeList(collections);
        j["smartCollections"] = encodeList(smartCollections);
        if (lastImport) j["lastImport"] = uuidJson(*lastImport);
        return j;
    });
}

CatalogFile CatalogFile::fromJson(const json& j) {
    return decodingRecord("CatalogFile", [&] {
        requireObject(j);
        CatalogFile f;
        f.version = asInt(require(j, "version"), "version");
        f.photos = decodeList<CatalogPhoto>(j, "photos");
        f.collections = decodeList<PhotoCollection>(j, "collections");
        f.smartCollections = decodeList<SmartCollection>(j, "smartCollections");
        f.lastImport = optional(j, "lastImport", asUuid);
        return f;
    });
}

std::string CatalogFile::encoded() const {
    return encodingRecord("CatalogFile", [&] { return dump(toJson()); });
}

CatalogFile CatalogFile::decode(std::string_view text) {
    return decodingRecord("CatalogFile", [&] { return fromJson(parse(text)); });
}

}  // namespace quorvel
