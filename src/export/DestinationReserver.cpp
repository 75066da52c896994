/*
 * Finds a free file name by counting up a suffix until neither the paths already handed out nor
 * the disk has the candidate.
 */
#include "export/DestinationReserver.hpp"

#include <system_error>

namespace quorvel {
namespace {

bool occupied(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // A folder that cannot be searched counts as free, so the write itself reports why.
    return status.type() != std::filesystem::file_type::not_found && status.type() != std::filesystem::file_type::none;
}

}  // namespace

std::filesystem::path DestinationReserver::reserve(const std::filesystem::path& folder, std::string_view stem,
                                                   std::string_view extension) {
    auto name = [&](int n) {
        // Stem "a" with extension "jpg" gives a.jpg for n = 1 and a-2.jpg for n = 2.
        std::string s(stem);
        if (n > 1) s += "-" + std::to_string(n);
        if (!extension.empty()) {
            s += '.';
            s += extension;
        }
        return folder / s;
    };
    // Held across both the check and the insert; otherwise two threads could find the same
    // candidate free.
    std::lock_guard lock(mutex_);
    for (int n = 1;; ++n) {
        auto candidate = name(n);
        if (reserved_.contains(candidate.string()) || occupied(candidate)) continue;
        reserved_.insert(candidate.string());
        return candidate;
    }
}

}  // namespace quorvel
