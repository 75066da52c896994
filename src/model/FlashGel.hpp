#pragma once
// Colour of the flash gel in gel mode; stored by case name.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quorvel {

enum class FlashGel { cto, magenta, teal, red };

namespace detail {
inline constexpr std::array<std::pair<FlashGel, std::string_view>, 4> kFlashGelRaw{{
    {FlashGel::cto, "cto"},
    {FlashGel::magenta, "magenta"},
    {FlashGel::teal, "teal"},
    {FlashGel::red, "red"},
}};
inline constexpr std::array<FlashGel, 4> kAllFlashGels{FlashGel::cto, FlashGel::magenta, FlashGel::teal, FlashGel::red};
}  // namespace detail

constexpr std::string_view rawValue(FlashGel v) {
    for (const auto& [c, raw] : detail::kFlashGelRaw)
        if (c == v) return raw;
    return {};
}

constexpr std::optional<FlashGel> flashGelFromRaw(std::string_view raw) {
    for (const auto& [c, r] : detail::kFlashGelRaw)
        if (r == raw) return c;
    return std::nullopt;
}

constexpr std::span<const FlashGel> allFlashGels() { return detail::kAllFlashGels; }

}  // namespace quorvel
