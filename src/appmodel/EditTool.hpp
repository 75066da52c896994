#pragma once
// The fourteen develop tools, in the default order of the inspector's panels, and the saved
// panel order.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

class UserDefaults;

enum class EditTool { films, presets, light, color, hsl, curve, grade, masks, heal, effects, detail, depth, crop, versions };

namespace detail {
inline constexpr auto kEditToolRaw = rawValueTable<EditTool>({
    {EditTool::films, "films"},
    {EditTool::presets, "presets"},
    {EditTool::light, "light"},
    {EditTool::color, "color"},
    {EditTool::hsl, "hsl"},
    {EditTool::curve, "curve"},
    {EditTool::grade, "grade"},
    {EditTool::masks, "masks"},
    {EditTool::heal, "heal"},
    {EditTool::effects, "effects"},
    {EditTool::detail, "detail"},
    {EditTool::depth, "depth"},
    {EditTool::crop, "crop"},
    {EditTool::versions, "versions"},
});
}  // namespace detail

inline constexpr std::string_view rawValue(EditTool value) { return detail::kEditToolRaw.rawValue(value); }

// Exact, case-sensitive: "HSL" names no tool.
inline constexpr std::optional<EditTool> editToolFromRaw(std::string_view text) {
    return detail::kEditToolRaw.fromRaw(text);
}

// The default panel order.
constexpr std::span<const EditTool> allEditTools() { return detail::kEditToolRaw.cases(); }

// Panel header and floating window title.
std::string title(EditTool tool);
// System symbol name.
std::string_view icon(EditTool tool);

using EditToolList = std::vector<EditTool>;

// The user default holding the panel order as raw values.
inline constexpr std::string_view kEditToolOrderKey = "editTools.order";

// The saved order, completed: unknown names and repeats are skipped (first one wins), then the
// missing tools follow in default order. Anything but a list of strings counts as no order.
EditToolList loadEditToolOrder(const UserDefaults& defaults);
// Stores the list as given; completion happens at the next load.
void saveEditToolOrder(UserDefaults& defaults, const EditToolList& order);

}  // namespace quorvel
