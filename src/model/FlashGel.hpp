#pragma once
// Colour of the flash gel in gel mode; stored by case name.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class FlashGel : std::uint8_t { cto, magenta, teal, red };

namespace model::detail {
inline constexpr auto kFlashGelRaw = rawValueTable<FlashGel>({
    {FlashGel::cto, "cto"},
    {FlashGel::magenta, "magenta"},
    {FlashGel::teal, "teal"},
    {FlashGel::red, "red"},
});
}  // namespace model::detail

constexpr std::string_view rawValue(FlashGel v) { return model::detail::kFlashGelRaw.rawValue(v); }

constexpr std::optional<FlashGel> flashGelFromRaw(std::string_view raw) {
    return model::detail::kFlashGelRaw.fromRaw(raw);
}

constexpr std::span<const FlashGel> allFlashGels() { return model::detail::kFlashGelRaw.cases(); }

}  // namespace quorvel
