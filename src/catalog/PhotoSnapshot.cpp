/*
 * Converts a snapshot to a JSON object of four keys and back. Reading takes each key through
 * `require`, so an absent or null one throws before the struct is built, and the random id and
 * present time that are its defaults can't stand in for lost data.
 */
#include "catalog/PhotoSnapshot.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalog::detail;

Json PhotoSnapshot::toJson() const {
    return encodingRecord("PhotoSnapshot", [&] {
        Json j = Json::object();
        j["id"] = uuidJson(id);
        // Text is stored unchecked here; invalid UTF-8 fails only when `dump` serializes the
        // record.
        j["name"] = name;
        j["createdAt"] = dateJson(createdAt, "createdAt");
        j["recipe"] = recipe.toJson();
        return j;
    });
}

PhotoSnapshot PhotoSnapshot::fromJson(const json& j) {
    return decodingRecord("PhotoSnapshot", [&] {
        requireObject(j);
        const Uuid id = asUuid(require(j, "id"), "id");
        std::string name = asString(require(j, "name"), "name");
        const Date createdAt = asDate(require(j, "createdAt"), "createdAt");
        const json& recipeJson = require(j, "recipe");
        LookRecipe recipe = LookRecipe::fromJson(recipeJson);
        return PhotoSnapshot{.id = id, .name = std::move(name), .createdAt = createdAt, .recipe = std::move(recipe)};
    });
}

}  // namespace quorvel
