#pragma once
// File writes that never lose or overwrite user data: atomic replacement, exclusive creation,
// renames and copies that refuse to replace an existing name. Errors carry the errno;
// `std::errc::file_exists` is reported when a name is already taken.
#include "platform/files/FileResult.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quorvel {

// Replaces `path` with `bytes` so readers see either the old or the new content, never a mix:
// a temporary file in the same folder is written, flushed to disk, renamed over `path`, and the
// folder is flushed. On any failure before the rename the old content stays and the temporary
// file is removed. `mode` defaults to the existing file's mode, else 0644.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    std::optional<mode_t> mode = std::nullopt);

// As writeFileAtomically, for the entry `name` of the open folder `folderFd`: the temporary
// file is created and renamed relative to that descriptor, so no symbolic link on the way to
// the folder is followed, even if one is swapped in meanwhile. `name` must be a single path
// component (else invalid_argument). The caller passes the mode (usually the replaced file's).
std::error_code writeFileAtomicallyAt(int folderFd, std::string_view name, std::string_view bytes,
                                      mode_t mode = 0644);

// Creates `path` with `bytes`, failing with file_exists when anything is already there. A
// failed write removes the new file again.
std::error_code createFileExclusively(const std::filesystem::path& path, std::string_view bytes,
                                      mode_t mode = 0644);

// Renames `from` to `to` only if `to` does not exist (file_exists otherwise); atomic, so a
// racing writer can never be overwritten. Falls back to link + unlink for files on file systems
// without the no-replace flag.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the renames and creations inside `folder` durable (fsync of the folder). A file system
// that cannot sync a folder is no failure: the change itself has happened.
std::error_code flushFolder(const std::filesystem::path& folder);

// The last path component of a name from outside (a camera item, a chosen file or folder):
// what follows the last "/", trailing ones dropped: "DCIM/100/A.CR3" -> "A.CR3", "/a/b/" -> "b".
// "", "/" and "//" give "", and "." and ".." come back as they are; callers refuse those three,
// which name no file.
std::string lastComponent(std::string_view name);

// "A.JPG" for n = 1, then "A-2.JPG", "A-3.JPG": the counter goes before the last extension.
std::string numberedName(std::string_view name, int n);

// Copies the file `source` into `folder` as `name`, or as the next free numbered name when the
// name is taken, and returns the path written. The copy is written to a temporary file first
// and renamed into place without replacing, so a failure leaves nothing behind and no existing
// file is ever overwritten. `name` must be a single path component (else invalid_argument).
// Permissions and the modification time are kept.
FileResult<std::filesystem::path> copyNoReplace(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                std::string_view name);

// Moves `source` into `folder` like copyNoReplace names it. A rename when both are on one file
// system; otherwise a copy that removes the source only once the copy is complete (if the source
// cannot be removed, the copy is removed again and the error reported).
FileResult<std::filesystem::path> moveNoReplace(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                std::string_view name);

// Writes `bytes` as a new file in `folder` named `name` or the next free numbered name, with the
// same guarantees as copyNoReplace; returns the path written.
FileResult<std::filesystem::path> writeFileNoReplace(const std::filesystem::path& folder,
                                                     std::string_view name, std::string_view bytes,
                                                     mode_t mode = 0644);

// A new file written through a descriptor (for data that does not fit in memory) and put into
// place like writeFileNoReplace: the data goes to a hidden temporary file in `folder`, and
// commit() flushes it and renames it to `name` or the next free numbered name without
// replacing. Until commit() succeeds the final name is never touched; the temporary file is
// removed when commit() fails or the object is destroyed uncommitted.
class NoReplaceFile {
public:
    // `name` must be a single path component (else invalid_argument).
    static FileResult<NoReplaceFile> create(const std::filesystem::path& folder, std::string_view name,
                                            mode_t mode = 0644);
    NoReplaceFile(NoReplaceFile&& other) noexcept;
    NoReplaceFile& operator=(NoReplaceFile&& other) noexcept;
    ~NoReplaceFile();

    // Open for writing until commit(); -1 afterwards.
    int fd() const { return fd_; }
    // Returns the path written. Only once.
    FileResult<std::filesystem::path> commit();

private:
    NoReplaceFile(int fd, std::filesystem::path temp, std::filesystem::path folder, std::string name);
    void discard();

    int fd_ = -1;
    std::filesystem::path temp_;
    std::filesystem::path folder_;
    std::string name_;
};

// A finished file waiting under a hidden temporary name in its folder, for callers that pick
// the final name themselves (and must not take a numbered name someone else has claimed):
// the data is written or copied and flushed first, then place() renames it onto the chosen
// name without replacing. Destroyed unplaced, the temporary file is removed, so a failed or
// abandoned write leaves nothing behind.
class StagedFile {
public:
    // `nameHint` names the temporary file; it must be a single path component (else
    // invalid_argument).
    static FileResult<StagedFile> write(const std::filesystem::path& folder, std::string_view nameHint,
                                        std::string_view bytes, mode_t mode = 0644);
    // A copy of the regular file `source`, with its permissions and modification time.
    static FileResult<StagedFile> copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                                       std::string_view nameHint);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    // Renames the file to `name` in its folder unless something is there already: then
    // file_exists, and the file stays staged for another name. Any other failure removes it.
    // After success the object is empty.
    std::error_code place(std::string_view name);

private:
    StagedFile(std::filesystem::path temp, std::filesystem::path folder);
    void discard();

    std::filesystem::path temp_;
    std::filesystem::path folder_;
};

// Creates `path` and any missing parents; every folder created gets exactly `mode` (the umask
// does not apply). An existing folder is left as it is.
std::error_code createDirectories(const std::filesystem::path& path, mode_t mode = 0700);

// The whole content of a file.
FileResult<std::string> readFile(const std::filesystem::path& path);

// Tests run as root, so permissions cannot make a write fail; while this object lives, every
// `point` step of the operations above fails with `error` (process-wide).
enum class FileFaultPoint { WriteData, SyncFile, Rename, CopyData };

class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFaultPoint point, int error = 5 /* EIO */);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

}  // namespace quorvel
