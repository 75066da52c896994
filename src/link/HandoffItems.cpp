// RAWHandoffStore: the handoff folder, reading items, the listing and loading for import.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "link/detail/HandoffOperations.hpp"
#include "platform/files/FileResult.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel::link::detail {

HandoffFolder openHandoffFolder(const std::filesystem::path& location, ConflictVersions& versions) {
    // A relative setting names no definite folder.
    if (!location.is_absolute()) throw HandoffFailure(HandoffError::unavailable);
    // The user chose this folder, so a link to it is followed; nothing below it is.
    const int fd = ::open(location.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP) throw HandoffFailure(HandoffError::unavailable);
        throw HandoffFailure(errnoCode(error));
    }
    return HandoffFolder{location, UniqueFd(fd), &versions};
}

UniqueFd openItemFolder(const HandoffFolder& folder, const Uuid& id) {
    return openEntry(folder.fd.get(), id.lowercaseText(), EntryKind::directory);
}

std::filesystem::path itemLocation(const HandoffFolder& folder, const Uuid& id) {
    return folder.location / id.lowercaseText();
}

RAWHandoffInfo decodeInfo(int fd) {
    const std::string text = readAllText(fd);
    try {
        return RAWHandoffInfo::decode(text);
    } catch (const JsonDecodingError& e) {
        throw HandoffFailure::undecodable(e.what());
    } catch (const nlohmann::json::exception& e) {  // a backstop: the decoders report their own errors
        throw HandoffFailure::undecodable(e.what());
    }
}

RAWHandoffItem readItemIn(const HandoffFolder& folder, int itemFd, const Uuid& id) {
    // Every file is local here, so there is no download to start.
    RAWHandoffItem item;
    item.id = id;
    {
        const UniqueFd info = openEntry(itemFd, RAWHandoffStore::kInfoFileName, EntryKind::regularFile);
        item.info = decodeInfo(info.get());
    }
    if (!item.info.validate()) throw HandoffFailure(HandoffError::invalidItem);
    item.edit = readNewestRecipe(folder, itemFd, id);
    return item;
}

HandoffListing listItems(const HandoffFolder& folder) {
    HandoffListing listing;
    for (const std::string& name : entryNames(folder.fd.get(), /*includeHidden=*/false)) {
        const std::optional<Uuid> id = Uuid::parse(name);
        if (!id) continue;
        try {
            const UniqueFd item = openItemFolder(folder, *id);
            const FolderLock lock(item.get(), FolderLock::Mode::shared);
            listing.items.push_back(readItemIn(folder, item.get(), *id));
        } catch (const HandoffFailure&) {
            ++listing.pending;
        }
    }
    std::stable_sort(listing.items.begin(), listing.items.end(), [](const RAWHandoffItem& a, const RAWHandoffItem& b) {
        return a.info.capturedAt > b.info.capturedAt;
    });
    return listing;
}

LoadedHandoffItem loadItem(const HandoffFolder& folder, const Uuid& id) {
    const UniqueFd itemFd = openItemFolder(folder, id);
    const FolderLock lock(itemFd.get(), FolderLock::Mode::shared);
    LoadedHandoffItem loaded;
    loaded.item = readItemIn(folder, itemFd.get(), id);
    UniqueFd original = openEntry(itemFd.get(), loaded.item.info.originalFilename, EntryKind::regularFile);
    struct stat st {};
    if (::fstat(original.get(), &st) != 0) throw HandoffFailure(errnoCode(errno));
    if (st.st_size <= 0) throw HandoffFailure(HandoffError::invalidItem);
    if (st.st_size > HandoffOriginal::maximumBytes) throw HandoffFailure(errnoCode(EFBIG));
    loaded.original = std::make_shared<const HandoffOriginal>(original.release(), std::int64_t(st.st_size));
    return loaded;
}

}  // namespace quorvel::link::detail

namespace quorvel {

HandoffOriginal::~HandoffOriginal() {
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path HandoffOriginal::path() const {
    // The descriptor's own entry: opening it reaches the file that was checked, wherever it
    // is now, and nothing that took its name since.
    return "/proc/self/fd/" + std::to_string(fd_);
}

}  // namespace quorvel
