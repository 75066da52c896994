#pragma once
// Descriptor-based file access for the handoff store. Nothing here follows a symbolic link:
// folders and files are opened relative to their folder's descriptor with O_NOFOLLOW, and
// their kind is checked on the opened descriptor, so no swap between a check and an open can
// lead outside the handoff folder. Failures are thrown as HandoffFailure.
#include "platform/base/UniqueFd.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvel::link::detail {

using ::quorvel::UniqueFd;

enum class EntryKind { directory, regularFile };

// Opens the entry `name` of the folder `folderFd` without following a link and requires it to
// be of `kind` (requireItemKind): a symbolic link (ELOOP), a non-folder where a folder is
// wanted (ENOTDIR) or any other kind of file is invalidItem; other failures (a missing entry)
// are the system's. FIFOs and devices are opened non-blocking, so they are refused, not
// waited on.
UniqueFd openEntry(int folderFd, std::string_view name, EntryKind kind);
// As openEntry for a file given by absolute path (a conflict version); only its last
// component is refused as a link.
UniqueFd openFile(const std::string& path);
// openEntry and openFile for a regular file, where a missing file gives an invalid descriptor
// instead of a failure.
UniqueFd openFileIfPresent(int folderFd, std::string_view name);
UniqueFd openFileIfPresent(const std::string& path);

// The whole content of an open regular file.
std::vector<std::uint8_t> readAll(int fd);
std::string readAllText(int fd);
// The permission bits of an open file.
mode_t modeOf(int fd);

// The names in an open folder in byte order, "." and ".." left out; hidden names (leading ".")
// only when asked.
std::vector<std::string> entryNames(int folderFd, bool includeHidden);

// An advisory lock (flock) on an open folder, held for the object's life: shared for reads,
// exclusive for a read-merge-write, so two processes never interleave a merge.
class FolderLock {
public:
    enum class Mode { shared, exclusive };
    FolderLock(int folderFd, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace quorvel::link::detail
