#include "catalog/PhotoSnapshot.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel {

using namespace catalogjson;

OJson PhotoSnapshot::toJson() const {
    OJson j = OJson::object();
    j["id"] = uuidJson(id);
    j["name"] = name;
    j["createdAt"] = dateJson(createdAt, "createdAt");
    j["recipe"] = nested("recipe", [&] { return recipe.toJson(); });
    return j;
}

PhotoSnapshot PhotoSnapshot::fromJson(const Json& j) {
    requireObject(j, "PhotoSnapshot");
    const Uuid id = asUuid(require(j, "id"), "id");
    std::string name = asString(require(j, "name"), "name");
    const Date createdAt = asDate(require(j, "createdAt"), "createdAt");
    const Json& recipeJson = require(j, "recipe");
    LookRecipe recipe = nested("recipe", [&] { return LookRecipe::fromJson(recipeJson); });
    return PhotoSnapshot{.id = id, .name = std::move(name), .createdAt = createdAt, .recipe = std::move(recipe)};
}

}  // namespace quorvel
