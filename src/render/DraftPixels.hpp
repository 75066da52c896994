#pragma once
// The bitmaps of preview drafts, used again. A slider drag makes a draft every tick and lets
// the one before go: a fresh 1280-px bitmap is 4 MB of newly mapped, zeroed pages, which
// cost more than writing the draft itself, and a settled 2560-px one four times that. A
// bitmap let go comes back here, and the next draft of its byte size is written into it.
//
// Thread-safe. Only exact sizes are handed out; at most kKeptBytes are kept, the oldest
// dropped first, and a bitmap larger than kLargestKept (a full-size picture's) is never kept,
// so a rare large one never pushes out the drafts of a drag. purgeCaches forgets them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::DraftPixels {

inline constexpr std::size_t kKeptBytes = std::size_t(96) << 20;
inline constexpr std::size_t kLargestKept = kKeptBytes / 2;  // the largest canvas draft is 45 MB

// A bitmap of `bytes` bytes whose contents are unspecified: every byte must be written.
std::vector<std::uint8_t> take(std::size_t bytes);
// Keeps `pixels` for a later take of its size.
void give(std::vector<std::uint8_t>&& pixels);
// The bytes kept now, and forgetting them (a memory warning, tests).
std::size_t keptBytes();
void clear();

}  // namespace quorvel::DraftPixels
