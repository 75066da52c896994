#pragma once
// How the editor shows the unedited photo beside or instead of the edited one.
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class BeforeAfterMode { off, toggle, split, sideBySide };

namespace catalog::detail {
inline constexpr auto kBeforeAfterModeRaw = rawValueTable<BeforeAfterMode>({
    {BeforeAfterMode::off, "off"},
    {BeforeAfterMode::toggle, "toggle"},
    {BeforeAfterMode::split, "split"},
    {BeforeAfterMode::sideBySide, "sideBySide"},
});
}  // namespace catalog::detail

inline constexpr std::string_view rawValue(BeforeAfterMode value) {
    return catalog::detail::kBeforeAfterModeRaw.rawValue(value);
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<BeforeAfterMode> beforeAfterModeFromRaw(std::string_view text) {
    return catalog::detail::kBeforeAfterModeRaw.fromRaw(text);
}

// Every case in its fixed order.
constexpr std::span<const BeforeAfterMode> allBeforeAfterModes() {
    return catalog::detail::kBeforeAfterModeRaw.cases();
}

}  // namespace quorvel
