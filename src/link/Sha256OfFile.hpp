#pragma once
// The SHA-256 that proves an original: the phone sends it with every offered item, and the
// computer checks received and stored originals against it. Reads 1 MiB at a time, so a file
// of any size hashes in constant memory.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace quorvel {

struct FileSha256 {
    // 64 lower-case hexadecimal digits.
    std::string sha256;
    std::int64_t byteCount = 0;
};

// One read of at most buffer.size() bytes from a descriptor, as read(2) returns it (0 at the
// end, -1 with errno set on failure). A seam for tests.
using FileChunkReader = std::function<ssize_t(int descriptor, std::span<std::uint8_t> buffer)>;

// Hashes the whole file. Throws std::filesystem::filesystem_error when it cannot be opened or a
// read fails (the file is closed first), and std::runtime_error when OpenSSL cannot hash.
FileSha256 sha256OfFile(const std::filesystem::path& path, const FileChunkReader& read = {});

}  // namespace quorvel
