// The develop tools and their saved panel order, the workspace and the crop locks.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/CropLock.hpp"
#include "appmodel/EditTool.hpp"
#include "appmodel/Workspace.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

// Copies the built-in tool order into the list type. The load tests below compare against it
// wherever the stored value gives nothing to keep.
EditToolList defaultOrder() { return {allEditTools().begin(), allEditTools().end()}; }

TEST(EditTool, RawValuesTitlesAndIcons) {
    // Adding or removing a tool means changing this count, the one in the save test and the
    // expected lists in the load test.
    ASSERT_EQ(allEditTools().size(), 14u);
    for (EditTool tool : allEditTools()) {
        SCOPED_TRACE(std::string(rawValue(tool)));
        // The raw name must lead back to the same tool, so two tools sharing one raw name would
        // fail here for one of them.
        EXPECT_EQ(editToolFromRaw(rawValue(tool)), tool);
        EXPECT_FALSE(icon(tool).empty());
    }
    // The lookup is exact: "HSL" is the title of the tool, not its raw name, and the different
    // case is enough to make it unknown.
    EXPECT_EQ(editToolFromRaw("HSL"), std::nullopt);
    EXPECT_EQ(editToolFromRaw(""), std::nullopt);
    EXPECT_EQ(title(EditTool::films), "Films");
    EXPECT_EQ(title(EditTool::hsl), "HSL");
    EXPECT_EQ(title(EditTool::heal), "Spot Heal");
    EXPECT_EQ(title(EditTool::versions), "Versions");
    EXPECT_EQ(title(EditTool::crop), "Crop");
    EXPECT_EQ(icon(EditTool::curve), "point.topleft.down.to.point.bottomright.curvepath");
}

TEST(EditTool, LoadOrderCompletesAndRepairsTheStoredList) {
    using E = EditTool;
    struct Case {
        const char* label;
        std::optional<std::vector<std::string>> stored;
        EditToolList expected;
    };
    // Known stored names come first in stored order, a repeat counts once, and missing tools
    // follow in default order. In the third row crop and films stay in front, the second crop and
    // "nope" fall away, and the other twelve tools are appended. In the fourth, "HSL" is unknown,
    // so hsl comes in among the missing tools, after color.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, defaultOrder()},
        {"empty list", std::vector<std::string>{}, defaultOrder()},
        {"repeat and unknown name", std::vector<std::string>{"crop", "films", "crop", "nope"},
         {E::crop, E::films, E::presets, E::light, E::color, E::hsl, E::curve, E::grade, E::masks, E::heal,
          E::effects, E::detail, E::depth, E::versions}},
        {"older list lacking tools keeps its order",
         std::vector<std::string>{"versions", "light", "HSL", "films"},
         {E::versions, E::light, E::films, E::presets, E::color, E::hsl, E::curve, E::grade, E::masks, E::heal,
          E::effects, E::detail, E::depth, E::crop}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InMemoryUserDefaults defaults;
        // An absent key and a stored empty list are separate cases, so nothing is written when
        // there is no value.
        if (c.stored) defaults.setStringList(kEditToolOrderKey, *c.stored);
        EXPECT_EQ(loadEditToolOrder(defaults), c.expected);
    }
}

TEST(EditTool, LoadOrderIgnoresAValueThatIsNoListOfStrings) {
    struct Case {
        const char* label;
        std::function<void(UserDefaults&)> store;
    };
    // The text row holds a valid tool name on purpose: a loader that took a lone string as a list
    // of one would move crop to the front.
    const std::vector<Case> cases = {
        {"text", [](UserDefaults& d) { d.setString(kEditToolOrderKey, "crop"); }},
        {"number", [](UserDefaults& d) { d.setInt(kEditToolOrderKey, 7); }},
        {"bytes", [](UserDefaults& d) { d.setData(kEditToolOrderKey, {0x63, 0x72}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InMemoryUserDefaults defaults;
        c.store(defaults);
        EXPECT_EQ(loadEditToolOrder(defaults), defaultOrder());
    }
}

TEST(EditTool, SaveStoresTheListAsGivenAndLoadCompletesIt) {
    InMemoryUserDefaults defaults;
    // Only two of the fourteen tools are given. The save must not fill in the rest, since
    // completing the list is the job of loading.
    saveEditToolOrder(defaults, {EditTool::crop, EditTool::films});
    EXPECT_EQ(defaults.getStringList(kEditToolOrderKey), (std::vector<std::string>{"crop", "films"}));
    const EditToolList loaded = loadEditToolOrder(defaults);
    ASSERT_EQ(loaded.size(), 14u);
    EXPECT_EQ(loaded[0], EditTool::crop);
    EXPECT_EQ(loaded[1], EditTool::films);
    // The twelve tools not stored follow in default order, so presets comes next, as films is
    // already placed.
    EXPECT_EQ(loaded[2], EditTool::presets);
    EXPECT_EQ(loaded.back(), EditTool::versions);
    // Loading writes nothing back.
    EXPECT_EQ(defaults.getStringList(kEditToolOrderKey), (std::vector<std::string>{"crop", "films"}));
}

TEST(Workspace, RawValues) {
    EXPECT_EQ(workspaceFromRaw("library"), Workspace::library);
    EXPECT_EQ(workspaceFromRaw("edit"), Workspace::edit);
    EXPECT_EQ(workspaceFromRaw("Edit"), std::nullopt);
    ASSERT_EQ(allWorkspaces().size(), 2u);
    EXPECT_EQ(allWorkspaces()[0], Workspace::library);
}

TEST(CropLock, RatiosAndTitles) {
    struct Case {
        CropLock lock;
        double width, height;
        // Long side divided by short side, or no value when the lock leaves the shape open.
        std::optional<double> ratio;
        const char* title;
    };
    // Orientation does not matter for the original lock: 6000 by 4000 and 4000 by 6000 both give
    // 1.5, and 300 by 0.5 gives 300 / 1. Fixed locks ignore the size, so 4 : 5 gives 5 / 4 = 1.25
    // even for a 10 by 20 photo.
    const std::vector<Case> cases = {
        {CropLock::free, 6000, 4000, std::nullopt, "Free"},
        {CropLock::original, 6000, 4000, 1.5, "Original"},
        {CropLock::original, 4000, 6000, 1.5, "Original"},
        {CropLock::original, 300, 0.5, 300.0, "Original"},  // a short side below 1 counts as 1
        {CropLock::square, 10, 20, 1.0, "1 : 1"},
        {CropLock::r4x5, 10, 20, 1.25, "4 : 5"},
        {CropLock::r2x3, 10, 20, 1.5, "2 : 3"},
        {CropLock::r16x9, 10, 20, 16.0 / 9.0, "16 : 9"},
        {CropLock::r65x24, 10, 20, 65.0 / 24.0, "65 : 24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.lock)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(cropLockFromRaw(rawValue(c.lock)), c.lock);
        // The comparison is exact, without a tolerance, so the expected ratios are written as
        // quotients where they have no short decimal form.
        EXPECT_EQ(longToShortRatio(c.lock, c.width, c.height), c.ratio);
        EXPECT_EQ(menuTitle(c.lock), c.title);
    }
    EXPECT_EQ(allCropLocks().size(), 7u);
}

}  // namespace
}  // namespace quorvel
