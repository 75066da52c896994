#pragma once
// The bytes of the last few original files read for rendering, so moving between a handful
// of photos does not read their originals again.
//
// Rules:
// - One operation runs at a time, reading included: reads of different files are serialized,
//   and a second request for a file being read waits and then hits.
// - An entry is known by the file's path, size, modification time and identity (device and
//   inode), all taken by fstat on the descriptor the bytes are read from; so a replaced or
//   rewritten original is read again, never served stale.
// - Files are read with plain reads into memory, never mapped: a card pulled out while a
//   mapped file is in use would kill the process, a failed read only fails the call.
// - At most `limit` entries and `maxBytes` bytes are kept, least recently used dropped first;
//   a file larger than `maxBytes` is returned but not kept.
// - The bytes are handed out as the one shared, immutable buffer the entry holds, never as a
//   copy; an entry dropped from the cache lives on while a render still holds it. Each entry
//   also carries the renderer's probe slot, so what the renderer read from a known original's
//   header is read once per file version.
// - A failed read throws std::system_error and leaves the cache as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "model/CapturedPhoto.hpp"
#include "platform/base/SharedBytes.hpp"
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

class OriginalCache {
public:
    static constexpr std::size_t kDefaultLimit = 8;
    static constexpr std::int64_t kDefaultMaxBytes = 512LL * 1024 * 1024;

    explicit OriginalCache(std::size_t limit = kDefaultLimit, std::int64_t maxBytes = kDefaultMaxBytes);

    struct Original {
        SharedBytes bytes;
        std::shared_ptr<OriginalProbeSlot> probe;  // one per file version
    };

    // The whole content of the file at `path`, from the cache when the file is unchanged.
    // Throws std::system_error (ENOENT for a missing file, EISDIR/EINVAL for something that
    // is not a regular file, or the read's own error).
    Original original(const std::filesystem::path& path);
    // original(path).bytes
    SharedBytes data(const std::filesystem::path& path) { return original(path).bytes; }

    // What the cache holds now (for tests and diagnostics).
    std::size_t count() const;
    std::int64_t totalBytes() const;
    bool contains(const std::filesystem::path& path) const;

private:
    struct Key {
        std::string path;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        SharedBytes bytes;
        std::shared_ptr<OriginalProbeSlot> probe;
    };

    const std::size_t limit_;
    const std::int64_t maxBytes_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::int64_t totalBytes_ = 0;
};

}  // namespace quorvel
