#pragma once
// The conflicting versions of a file that a sync service keeps beside it until someone
// settles them. The handoff store reads them to merge "recipe.json" and marks them resolved
// once it has written the winner. No sync tool on this system reports versions, so the
// production service lists none; tests serve version files from a folder of their own.
//
// Called only from the handoff store's queue, one call at a time.
#include <filesystem>
#include <vector>

namespace quorvel {

class ConflictVersions {
public:
    virtual ~ConflictVersions() = default;
    // The locations of the unresolved versions of `file`, in the service's own order.
    virtual std::vector<std::filesystem::path> unresolvedVersions(const std::filesystem::path& file) = 0;
    // Marks these versions of `file` resolved; they are not listed again.
    virtual void markResolved(const std::filesystem::path& file,
                              const std::vector<std::filesystem::path>& versions) = 0;
};

// Lists nothing: every file is the only version of itself.
class NoConflictVersions final : public ConflictVersions {
public:
    std::vector<std::filesystem::path> unresolvedVersions(const std::filesystem::path&) override { return {}; }
    void markResolved(const std::filesystem::path&, const std::vector<std::filesystem::path>&) override {}
};

}  // namespace quorvel
