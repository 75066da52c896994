/*
 * Gives the develop tools their titles and symbols, and keeps the user's panel order in the user
 * defaults. Saving writes the list unchecked, while loading repairs what it finds, so a loaded
 * order holds each tool exactly once even when the stored names are outdated.
 */
#include "appmodel/EditTool.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

std::string title(EditTool tool) {
    switch (tool) {
        case EditTool::hsl: return "HSL";
        case EditTool::masks: return "Masks";
        case EditTool::heal: return "Spot Heal";
        case EditTool::depth: return "Depth";
        case EditTool::versions: return "Versions";
        default: break;
    }
    // Every other raw value is one lower-case word.
    std::string text(rawValue(tool));
    // Turns "films" into "Films". The cast matters because toupper is undefined for negative char
    // values.
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string_view icon(EditTool tool) {
    switch (tool) {
        case EditTool::films: return "film";
        case EditTool::presets: return "square.stack.3d.up";
        case EditTool::light: return "sun.max";
        case EditTool::color: return "thermometer.medium";
        case EditTool::hsl: return "paintpalette";
        case EditTool::curve: return "point.topleft.down.to.point.bottomright.curvepath";
        case EditTool::grade: return "circle.lefthalf.filled";
        case EditTool::masks: return "circle.dashed";
        case EditTool::heal: return "bandage";
        case EditTool::effects: return "sparkles";
        case EditTool::detail: return "triangle";
        case EditTool::depth: return "camera.aperture";
        case EditTool::crop: return "crop";
        case EditTool::versions: return "clock.arrow.circlepath";
    }
    return "";
}

EditToolList loadEditToolOrder(const UserDefaults& defaults) {
    const auto stored = defaults.getStringList(kEditToolOrderKey).value_or(std::vector<std::string>{});
    // One flag per tool, indexed by the enumerator's value, which runs from 0 to 13. The assertion
    // below stops the build when a tool is added without resizing this array.
    std::array<bool, 14> seen{};
    static_assert(seen.size() == allEditTools().size());
    EditToolList order;
    order.reserve(seen.size());
    for (const auto& name : stored) {
        const auto tool = editToolFromRaw(name);
        // A stored list of "crop", "foo", "crop", "light" leaves crop and light here; the loop
        // further down then appends films, presets, color and the rest, up to fourteen.
        if (!tool || seen[std::size_t(*tool)]) continue;
        seen[std::size_t(*tool)] = true;
        order.push_back(*tool);
    }
    for (EditTool tool : allEditTools())
        if (!seen[std::size_t(tool)]) order.push_back(tool);
    return order;
}

void saveEditToolOrder(UserDefaults& defaults, const EditToolList& order) {
    std::vector<std::string> names;
    names.reserve(order.size());
    // Stored by name and not by number, so reordering the enumeration does not change the meaning
    // of a saved list.
    for (EditTool tool : order) names.emplace_back(rawValue(tool));
    defaults.setStringList(kEditToolOrderKey, std::move(names));
}

}  // namespace quorvel
