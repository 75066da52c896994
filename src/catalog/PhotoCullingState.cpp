#include "catalog/PhotoCullingState.hpp"

#include <algorithm>

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalogjson;

OJson PhotoCullingState::toJson() const {
    OJson j = OJson::object();
    j["flag"] = std::string(rawValue(flag));
    if (score) j["score"] = score->toJson();
    j["rating"] = rating;
    return j;
}

PhotoCullingState PhotoCullingState::fromJson(const Json& j) {
    requireObject(j, "PhotoCullingState");
    PhotoCullingState s;
    if (const Json* v = find(j, "flag")) s.flag = asEnum(*v, "flag", photoFlagFromRaw);
    if (const Json* v = find(j, "score")) s.score = PhotoCullingScore::fromJson(*v);
    if (const Json* v = find(j, "rating")) s.rating = static_cast<int>(std::clamp<std::int64_t>(asInt64(*v, "rating"), 0, 5));
    return s;
}

}  // namespace quorvel
