#pragma once
// The user's freedesktop Trash. A file moved there can be put back by the user; when the Trash
// is unavailable the error is reported and the file stays where it is (it is never deleted
// instead).
#include <filesystem>
#include <system_error>

namespace quorvel {

// Moves `path` (a file or folder) to the Trash. not_supported when the file system has no
// Trash, no_such_file_or_directory when `path` is missing, io_error otherwise.
std::error_code moveToTrash(const std::filesystem::path& path);

}  // namespace quorvel
