#pragma once
// Hands out the destination paths of one export run, one at a time (thread-safe), so two
// photos of the run never receive the same path. Made anew for every run. A path once
// handed out stays taken for the rest of the run, even when its photo then fails.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quorvel {

class DestinationReserver {
public:
    // folder/stem.extension ("." left out with an empty extension), or the first of
    // stem-2, stem-3, ... that no path of this run and no existing entry of the folder
    // occupies (exact, case-sensitive comparison; a dangling link counts as an entry).
    std::filesystem::path reserve(const std::filesystem::path& folder, std::string_view stem,
                                  std::string_view extension);

private:
    std::mutex mutex_;
    std::set<std::string> reserved_;  // guarded by mutex_
};

}  // namespace quorvel
