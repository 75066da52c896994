#pragma once
// The layout of the library browser.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class LibraryViewMode { grid, loupe, compare, survey };

inline constexpr std::string_view rawValue(LibraryViewMode value) {
    switch (value) {
        case LibraryViewMode::grid: return "grid";
        case LibraryViewMode::loupe: return "loupe";
        case LibraryViewMode::compare: return "compare";
        case LibraryViewMode::survey: return "survey";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<LibraryViewMode> libraryViewModeFromRaw(std::string_view text) {
    if (text == "grid") return LibraryViewMode::grid;
    if (text == "loupe") return LibraryViewMode::loupe;
    if (text == "compare") return LibraryViewMode::compare;
    if (text == "survey") return LibraryViewMode::survey;
    return std::nullopt;
}

namespace detail {
inline constexpr std::array<LibraryViewMode, 4> kAllLibraryViewModes{LibraryViewMode::grid, LibraryViewMode::loupe, LibraryViewMode::compare, LibraryViewMode::survey};
}  // namespace detail

// Every case in its fixed order.
constexpr std::span<const LibraryViewMode> allLibraryViewModes() { return detail::kAllLibraryViewModes; }

}  // namespace quorvel
