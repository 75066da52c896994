#pragma once
// Permission bits of a file or folder, for tests of what the program creates.
#include <filesystem>

#include <sys/stat.h>

namespace quorvel::testing {

// The permission bits (07777) of `path`; 0 when it cannot be examined.
inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace quorvel::testing
