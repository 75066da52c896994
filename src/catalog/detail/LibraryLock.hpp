#pragma once
// One process per library: an advisory lock (flock, exclusive, never waiting) on the file
// "Catalog.lock" in the library folder, held while any catalog of this process has the
// library loaded. Two processes saving into one library would overwrite each other's saves.
//
// Catalogs of one process share the lock (the benchmark loads extra catalogs of its own
// library); flock belongs to the open file, so a second open in this process would otherwise
// be refused by the first. The lock goes with the last holder, or with the process.
#include <filesystem>
#include <memory>
#include <system_error>

namespace quorvel {

class LibraryLock {
public:
    static constexpr const char* kFileName = "Catalog.lock";

    // Takes the lock of the library `folder` (which must exist), creating the lock file when
    // missing. Fails with std::errc::resource_unavailable_try_again when another process
    // holds it, or with the error of opening the file.
    static std::shared_ptr<LibraryLock> acquire(const std::filesystem::path& folder, std::error_code& error);

    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    explicit LibraryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace quorvel
