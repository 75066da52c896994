#pragma once
// File-manager ordering of names: digit runs compare by value, letters by the text locale's
// collation with case only breaking ties, so IMG_2 < img_3 < IMG_10.
#include <string>
#include <string_view>

namespace quorvel {

// Negative, zero or positive as `a` sorts before, with or after `b` (zero: canonically equal).
int naturalCompare(std::string_view a, std::string_view b);
// naturalCompare(a, b) < 0; a strict weak order for std::sort.
inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

// A byte string whose plain order (std::string's <) is the file browser's order of names:
// the text locale's collation, digit runs by value, case ignored, accents significant.
// Names equal under it get equal keys, so a stable sort by key keeps their order. One key
// per name is far cheaper than a collator call per comparison when sorting many names.
std::string naturalSortKey(std::string_view text);

}  // namespace quorvel
