#pragma once
// The handoff store's operations proper, run on its queue. Each throws HandoffFailure.
#include <filesystem>
#include <optional>
#include <string>

#include "link/ConflictVersions.hpp"
#include "link/RAWHandoffItem.hpp"
#include "link/RAWHandoffStore.hpp"
#include "link/detail/HandoffFiles.hpp"

namespace quorvel::link::detail {

// The handoff folder, open; unavailable unless it exists as a folder (handoffFolder).
struct HandoffFolder {
    std::filesystem::path location;
    UniqueFd fd;
    ConflictVersions* versions = nullptr;
};

HandoffFolder openHandoffFolder(const std::filesystem::path& location, ConflictVersions& versions);

// The item folder of `id` (by its lower-case text), opened as a plain folder.
UniqueFd openItemFolder(const HandoffFolder& folder, const Uuid& id);
std::filesystem::path itemLocation(const HandoffFolder& folder, const Uuid& id);

RAWHandoffInfo decodeInfo(int fd);
// Nothing for a file that holds only the JSON literal null.
std::optional<RAWHandoffRecipe> decodeRecipe(int fd);
// The recipe of an open file, which must be one.
RAWHandoffRecipe decodeRequiredRecipe(int fd);
// Pretty-printed with the keys of every object sorted, dates as milliseconds since 1970.
std::string handoffRecipeEncoder(const RAWHandoffRecipe& recipe);

// Reads the item in the open item folder, whose lock the caller holds.
RAWHandoffItem readItemIn(const HandoffFolder& folder, int itemFd, const Uuid& id);
// The newest of "recipe.json" and its unresolved versions; writes and resolves nothing.
RAWHandoffRecipe readNewestRecipe(const HandoffFolder& folder, int itemFd, const Uuid& id);

HandoffListing listItems(const HandoffFolder& folder);
LoadedHandoffItem loadItem(const HandoffFolder& folder, const Uuid& id);
RAWHandoffRecipe writeRecipe(const HandoffFolder& folder, const RAWHandoffRecipe& recipe, const Uuid& id);

}  // namespace quorvel::link::detail
