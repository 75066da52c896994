#pragma once
// What an interrupted import can leave in the library's day folders, and how the next import
// or launch puts it right: hidden temporary files of an unfinished copy are removed, and a
// finished copy that never got its catalog row is taken over instead of being copied again.
// Blocking file-system work; call off the main thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quorvel {

// A copy still being written touches its temporary file all the time; one untouched this
// long belongs to a copy that was killed.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// The temporary name a no-replace copy writes before its rename: "." + name + "." + eight
// lower-case letters or digits + ".tmp".
bool isImportTemporaryName(std::string_view name);

// Removes the regular files with a temporary name in `dayFolder` last modified more than
// `minimumAge` ago; gives how many went. Sub-folders, links and other files are left alone.
int removeStaleImportTemporaries(const std::filesystem::path& dayFolder,
                                 std::chrono::seconds minimumAge = kStaleTemporaryAge);
// The same for every day folder of a library's "Originals" folder (Originals/YYYY/YYYY-MM-DD).
int removeStaleImportTemporariesInOriginals(const std::filesystem::path& originals,
                                            std::chrono::seconds minimumAge = kStaleTemporaryAge);

// Byte for byte the same contents; false when either cannot be read.
bool sameFileContents(const std::filesystem::path& a, const std::filesystem::path& b);

// A visible regular file in `dayFolder` of `source`'s size and contents for which `claim`
// says yes (the caller's test that no photo refers to it and no other file of the run took
// it, and its record that this one does now). Nothing when there is none.
std::optional<std::filesystem::path> findAdoptableOriginal(
    const std::filesystem::path& source, std::uintmax_t size, const std::filesystem::path& dayFolder,
    const std::function<bool(const std::filesystem::path&)>& claim);

}  // namespace quorvel
