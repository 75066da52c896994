/*
 * Saves and restores a photo's culling state as JSON, nesting the score as an object of its own
 * that PhotoCullingScore writes and reads.
 */
#include "catalog/PhotoCullingState.hpp"

#include <algorithm>

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalog::detail;

Json PhotoCullingState::toJson() const {
    return encodingRecord("PhotoCullingState", [&] {
        Json j = Json::object();
        j["flag"] = std::string(rawValue(flag));
        if (score) j["score"] = score->toJson();
        j["rating"] = rating;
        return j;
    });
}

PhotoCullingState PhotoCullingState::fromJson(const json& j) {
    return decodingRecord("PhotoCullingState", [&] {
        requireObject(j);
        PhotoCullingState s;
        if (const json* v = find(j, "flag")) s.flag = asEnum(*v, "flag", photoFlagFromRaw);
        if (const json* v = find(j, "score")) s.score = PhotoCullingScore::fromJson(*v);
        // Clamps in 64 bits before narrowing, so a huge number cannot wrap into a plausible
        // rating: 4294967299 gives 5, not 3, and -2 gives 0.
        if (const json* v = find(j, "rating")) s.rating = static_cast<int>(std::clamp<std::int64_t>(asInt64(*v, "rating"), 0, 5));
        return s;
    });
}

}  // namespace quorvel
