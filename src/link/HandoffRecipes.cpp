// RAWHandoffStore: "recipe.json", its conflict versions, the newest recipe and the merge.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "link/detail/HandoffOperations.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel::link::detail {

namespace {

std::filesystem::path recipeLocation(const HandoffFolder& folder, const Uuid& id) {
    return itemLocation(folder, id) / RAWHandoffStore::kRecipeFileName;
}

std::optional<RAWHandoffRecipe> decodeRecipeText(const std::string& text, bool nullAllowed) {
    try {
        const auto j = parseJson<nlohmann::json>(text);
        if (nullAllowed && j.is_null()) return std::nullopt;
        return RAWHandoffRecipe::fromJson(j);
    } catch (const JsonDecodingError& e) {
        throw HandoffFailure::undecodable(e.what());
    } catch (const nlohmann::json::exception& e) {  // a backstop: the decoders report their own errors
        throw HandoffFailure::undecodable(e.what());
    }
}

// Of two recipes the later one; the current one on equal times.
void keepNewer(RAWHandoffRecipe& best, RAWHandoffRecipe candidate) {
    if (candidate.modifiedAt > best.modifiedAt) best = std::move(candidate);
}

// The candidate replaces the best on equal times too.
void takeUnlessOlder(RAWHandoffRecipe& best, RAWHandoffRecipe candidate) {
    if (candidate.modifiedAt >= best.modifiedAt) best = std::move(candidate);
}

// resolveRecipeConflicts: merges the new recipe with the existing one, the current file and
// its versions, writes the winner and resolves the versions. Runs under the item folder's
// exclusive lock.
RAWHandoffRecipe resolveRecipeConflicts(const HandoffFolder& folder, int itemFd, const Uuid& id,
                                        const RAWHandoffRecipe& recipe,
                                        const std::optional<RAWHandoffRecipe>& existing) {
    const std::filesystem::path location = recipeLocation(folder, id);
    const std::vector<std::filesystem::path> versions = folder.versions->unresolvedVersions(location);

    RAWHandoffRecipe best = recipe;
    if (existing) takeUnlessOlder(best, *existing);

    mode_t mode = 0644;
    if (const UniqueFd current = openFileIfPresent(itemFd, RAWHandoffStore::kRecipeFileName); current.valid()) {
        mode = modeOf(current.get());
        takeUnlessOlder(best, decodeRequiredRecipe(current.get()));
    }
    for (const auto& version : versions) {
        const UniqueFd fd = openFileIfPresent(version.string());
        if (fd.valid()) takeUnlessOlder(best, decodeRequiredRecipe(fd.get()));
    }

    std::string bytes;
    try {
        bytes = handoffRecipeEncoder(best);
    } catch (const JsonEncodingError& e) {
        throw HandoffFailure::unencodable(e.what());
    }
    if (auto ec = writeFileAtomicallyAt(itemFd, RAWHandoffStore::kRecipeFileName, bytes, mode))
        throw HandoffFailure(ec);
    if (!versions.empty()) folder.versions->markResolved(location, versions);
    return best;
}

}  // namespace

std::optional<RAWHandoffRecipe> decodeRecipe(int fd) { return decodeRecipeText(readAllText(fd), true); }

RAWHandoffRecipe decodeRequiredRecipe(int fd) { return *decodeRecipeText(readAllText(fd), false); }

std::string handoffRecipeEncoder(const RAWHandoffRecipe& recipe) {
    // RAWHandoffRecipe keeps its time in milliseconds since 1970, the form written here.
    return encodeJson(recipe.toJson(), {.pretty = true, .sortedKeys = true});
}

RAWHandoffRecipe readNewestRecipe(const HandoffFolder& folder, int itemFd, const Uuid& id) {
    RAWHandoffRecipe newest;
    {
        const UniqueFd current = openEntry(itemFd, RAWHandoffStore::kRecipeFileName, EntryKind::regularFile);
        newest = decodeRequiredRecipe(current.get());
    }
    for (const auto& version : folder.versions->unresolvedVersions(recipeLocation(folder, id))) {
        const UniqueFd fd = openFile(version.string());
        keepNewer(newest, decodeRequiredRecipe(fd.get()));
    }
    return newest;
}

RAWHandoffRecipe writeRecipe(const HandoffFolder& folder, const RAWHandoffRecipe& recipe, const Uuid& id) {
    const UniqueFd itemFd = openItemFolder(folder, id);
    const FolderLock lock(itemFd.get(), FolderLock::Mode::exclusive);
    // A placeholder of a recipe not yet downloaded counts as a recipe: reading it fails, and
    // nothing is written over a recipe that was never seen.
    const std::vector<std::string> names = entryNames(itemFd.get(), /*includeHidden=*/true);
    const bool hasRecipe = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name == RAWHandoffStore::kRecipeFileName || name == RAWHandoffStore::kRecipePlaceholderName;
    });
    std::optional<RAWHandoffRecipe> existing;
    if (hasRecipe) {
        const UniqueFd current = openEntry(itemFd.get(), RAWHandoffStore::kRecipeFileName, EntryKind::regularFile);
        existing = decodeRecipe(current.get());
    }
    return resolveRecipeConflicts(folder, itemFd.get(), id, recipe, existing);
}

}  // namespace quorvel::link::detail
