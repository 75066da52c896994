#include "catalog/CatalogFile.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalogjson;

namespace {

template <class T>
std::vector<T> decodeList(const Json& object, const char* key) {
    std::vector<T> out;
    const Json* list = find(object, key);
    if (!list) return out;
    if (!list->is_array()) failKey(key, "expected an array");
    out.reserve(list->size());
    for (const Json& e : *list) out.push_back(T::fromJson(e));
    return out;
}

template <class T>
OJson encodeList(const std::vector<T>& items) {
    OJson out = OJson::array();
    for (const T& item : items) out.push_back(item.toJson());
    return out;
}

}  // namespace

OJson CatalogFile::toJson() const {
    OJson j = OJson::object();
    j["version"] = version;
    j["photos"] = encodeList(photos);
    j["collections"] = encodeList(collections);
    j["smartCollections"] = encodeList(smartCollections);
    if (lastImport) j["lastImport"] = uuidJson(*lastImport);
    return j;
}

CatalogFile CatalogFile::fromJson(const Json& j) {
    requireObject(j, "CatalogFile");
    CatalogFile f;
    f.version = asInt(require(j, "version"), "version");
    f.photos = decodeList<CatalogPhoto>(j, "photos");
    f.collections = decodeList<PhotoCollection>(j, "collections");
    f.smartCollections = decodeList<SmartCollection>(j, "smartCollections");
    f.lastImport = optional(j, "lastImport", asUuid);
    return f;
}

std::string CatalogFile::encoded() const { return dump(toJson()); }

CatalogFile CatalogFile::decode(std::string_view text) { return fromJson(parse(text)); }

}  // namespace quorvel
