#pragma once
// The layout of the library browser.
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class LibraryViewMode { grid, loupe, compare, survey };

namespace catalog::detail {
inline constexpr auto kLibraryViewModeRaw = rawValueTable<LibraryViewMode>({
    {LibraryViewMode::grid, "grid"},
    {LibraryViewMode::loupe, "loupe"},
    {LibraryViewMode::compare, "compare"},
    {LibraryViewMode::survey, "survey"},
});
}  // namespace catalog::detail

inline constexpr std::string_view rawValue(LibraryViewMode value) {
    return catalog::detail::kLibraryViewModeRaw.rawValue(value);
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<LibraryViewMode> libraryViewModeFromRaw(std::string_view text) {
    return catalog::detail::kLibraryViewModeRaw.fromRaw(text);
}

// Every case in its fixed order.
constexpr std::span<const LibraryViewMode> allLibraryViewModes() {
    return catalog::detail::kLibraryViewModeRaw.cases();
}

}  // namespace quorvel
