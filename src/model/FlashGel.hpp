#pragma once
// Colour of the flash gel in gel mode; stored by case name.
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class FlashGel { cto, magenta, teal, red };

namespace detail {
inline constexpr auto kFlashGelRaw = rawValueTable<FlashGel>({
    {FlashGel::cto, "cto"},
    {FlashGel::magenta, "magenta"},
    {FlashGel::teal, "teal"},
    {FlashGel::red, "red"},
});
}  // namespace detail

constexpr std::string_view rawValue(FlashGel v) { return detail::kFlashGelRaw.rawValue(v); }

constexpr std::optional<FlashGel> flashGelFromRaw(std::string_view raw) { return detail::kFlashGelRaw.fromRaw(raw); }

constexpr std::span<const FlashGel> allFlashGels() { return detail::kFlashGelRaw.cases(); }

}  // namespace quorvel
