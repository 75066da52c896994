/*
 * Writes the measurements to JSON and reads them back, leaving out the key of an absent one, so
 * that "not measured" stays distinct from a measured 0.
 */
#include "catalog/PhotoCullingScore.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalog::detail;

Json PhotoCullingScore::toJson() const {
    return encodingRecord("PhotoCullingScore", [&] {
        Json j = Json::object();
        // JSON has no NaN or infinity, and nlohmann would write either as null, so the value is
        // checked first.
        if (eyesOpen) j["eyesOpen"] = finite(*eyesOpen, "eyesOpen");
        if (sharpness) j["sharpness"] = finite(*sharpness, "sharpness");
        if (aesthetics) j["aesthetics"] = finite(*aesthetics, "aesthetics");
        return j;
    });
}

PhotoCullingScore PhotoCullingScore::fromJson(const json& j) {
    return decodingRecord("PhotoCullingScore", [&] {
        requireObject(j);
        return PhotoCullingScore{
            .eyesOpen = optional(j, "eyesOpen", asDouble),
            .sharpness = optional(j, "sharpness", asDouble),
            .aesthetics = optional(j, "aesthetics", asDouble),
        };
    });
}

}  // namespace quorvel
