// The menu commands: titles and disabled states from the model's counts, key texts, zooming
// out by levels and the rating titles.
#include <gtest/gtest.h>

#include <algorithm>

#include "views/shell/AppCommands.hpp"

namespace quorvel::testing {
namespace {

// Feeds plain values to the static functions of AppCommands, with no model, window or event loop
// behind them. states() turns one CommandInputs into a map from command id to title, shortcut
// text, enabled and checked state, and shortcuts() lists the key sequences by command id. The last
// test joins the two, so a shortcut whose command has no menu entry fails.
TEST(AppCommandsTest, ZoomOutStepsDownTheLevelsThenFits) {
    struct Case {
        const char* label;
        double scale;
        bool fit;
        std::optional<double> next;
    };
    // An empty result means fit to the window. A level is taken only when the scale is clearly
    // above it: 2.06 steps to 2, but 2.03 counts as being at 2 already and goes on to 1.5. In the
    // same way 1.05 counts as 1, and with no lower level it fits. A scale beyond the levels, such
    // as 16, lands on 8. When the image is already fitted, the scale comes back unchanged.
    const Case cases[] = {
        {"1.5 goes to 1", 1.5, false, 1.0},
        {"1 fits", 1.0, false, std::nullopt},
        {"1.05 fits", 1.05, false, std::nullopt},
        {"2.03 is not above 2 by enough", 2.03, false, 1.5},
        {"2.06 goes to 2", 2.06, false, 2.0},
        {"far above the top level", 16.0, false, 8.0},
        {"8 goes to 6", 8.0, false, 6.0},
        {"a fitted image stays", 3.0, true, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AppCommands::zoomOutScale(c.scale, c.fit), c.next);
    }
}

TEST(AppCommandsTest, RatingTitles) {
    // Rating 0 has words where the others repeat the star, so 3 gives three stars and "(3)".
    EXPECT_EQ(AppCommands::ratingTitle(0), QStringLiteral("No Rating (0)"));
    EXPECT_EQ(AppCommands::ratingTitle(1), QStringLiteral("\u2605 (1)"));
    EXPECT_EQ(AppCommands::ratingTitle(3), QStringLiteral("\u2605\u2605\u2605 (3)"));
    EXPECT_EQ(AppCommands::ratingTitle(5), QStringLiteral("\u2605\u2605\u2605\u2605\u2605 (5)"));
}

TEST(AppCommandsTest, MenuStatesFollowTheCounts) {
    struct Case {
        const char* label;
        CommandInputs inputs;
        // The lists are samples: an id left out of both is not checked for that case.
        std::vector<const char*> enabled;
        std::vector<const char*> disabled;
        std::vector<std::pair<const char*, const char*>> titles;
    };
    // Inputs left out keep their defaults, which is why the first case has both panels shown and
    // offers to hide them. Sync needs more than one target: 1 leaves it off, 3 turns it on. An
    // active photo outside editing does not enable the zoom commands; the editing case does. Cut,
    // copy and paste are on in the case with a focused text field. AI culling is off while a cull
    // runs and when no photo is visible.
    const Case cases[] = {
        {"nothing selected, no active photo",
         {.visibleCount = 3},
         {"importPhotos", "newCollection", "selectAll", "selectNone", "grid", "loupe", "compare", "survey", "aiCull",
          "autoSync", "inspector", "sidebar", "settings", "quit"},
         {"export", "remove", "autoFilm", "resetEdits", "rating", "flag", "colorLabel", "editTools", "copySettings",
          "virtualCopy", "snapshot", "filmLink", "reveal", "edit", "syncSettings", "pasteSettings", "undo", "redo",
          "zoomFit", "zoomOut", "beforeAfter", "clipping", "cut", "copy", "paste", "rating3", "pick", "crop"},
         {{"reveal", "Show Original in File Manager"}, {"inspector", "Hide Inspector"}, {"sidebar", "Hide Sidebar"},
          {"rating0", "No Rating (0)"}, {"rating5", "\u2605\u2605\u2605\u2605\u2605 (5)"}}},
        {"one active photo in the library, inspector and sidebar hidden",
         {.targetCount = 1, .visibleCount = 3, .hasActivePhoto = true, .canUndo = true, .showInspector = false,
          .sidebarVisible = false},
         {"export", "remove", "autoFilm", "resetEdits", "rating", "flag", "colorLabel", "editTools", "copySettings",
          "virtualCopy", "snapshot", "filmLink", "reveal", "edit", "undo", "crop"},
         {"syncSettings", "pasteSettings", "redo", "zoomFit", "zoom100", "zoomIn", "zoomOut", "beforeAfter"},
         {{"inspector", "Show Inspector"}, {"sidebar", "Show Sidebar"}, {"export", "Export…"}}},
        {"three selected, settings copied, editing, a cull running, a text field focused",
         {.targetCount = 3, .visibleCount = 3, .hasActivePhoto = true, .canRedo = true, .editing = true,
          .hasClipboard = true, .cullRunning = true, .autoSync = true, .textFieldFocused = true},
         {"syncSettings", "pasteSettings", "redo", "zoomFit", "zoom100", "zoomIn", "zoomOut", "beforeAfter", "clipping",
          "cut", "copy", "paste"},
         {"aiCull", "undo"},
         {{"autoSync", "Auto Sync"}, {"clipping", "Toggle Clipping Warnings (J)"}}},
        {"no visible photo", {}, {}, {"aiCull"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto states = AppCommands::states(c.inputs);
        for (const char* id : c.enabled) {
            SCOPED_TRACE(id);
            // Stops on a missing id with a clear message, before at() would throw.
            ASSERT_TRUE(states.count(QString::fromLatin1(id)));
            EXPECT_TRUE(states.at(QString::fromLatin1(id)).enabled);
        }
        for (const char* id : c.disabled) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(states.count(QString::fromLatin1(id)));
            EXPECT_FALSE(states.at(QString::fromLatin1(id)).enabled);
        }
        for (const auto& [id, title] : c.titles) {
            // Titles are decoded as UTF-8 because they contain stars and an ellipsis; the ids are
            // plain ASCII.
            EXPECT_EQ(states.at(QString::fromLatin1(id)).title, QString::fromUtf8(title)) << id;
        }
        // The check mark must mirror the input in each case, whatever else is set.
        EXPECT_EQ(states.at(QStringLiteral("autoSync")).checked, c.inputs.autoSync);
    }
}

TEST(AppCommandsTest, KeyTextsAreWrittenTheLinuxWay) {
    // Expected texts join the key names with plus signs and write Backspace out as a word, while
    // punctuation keys stand for themselves, as in "Ctrl+,".
    const std::pair<const char*, const char*> cases[] = {
        {"export", "Ctrl+Shift+E"},  {"importPhotos", "Ctrl+Shift+I"}, {"virtualCopy", "Ctrl+'"},
        {"zoomIn", "Ctrl+="},        {"zoomOut", "Ctrl+-"},            {"remove", "Ctrl+Backspace"},
        {"settings", "Ctrl+,"},      {"inspector", "Ctrl+I"},          {"autoFilm", "Ctrl+Shift+U"},
        {"loupe", ""},
    };
    for (const auto& [command, text] : cases) {
        SCOPED_TRACE(command);
        EXPECT_EQ(AppCommands::shortcutText(QString::fromLatin1(command)), QString::fromLatin1(text));
    }
    // The menus show the same texts, and every shortcut belongs to a menu item.
    const auto states = AppCommands::states({});
    // Default inputs are enough, since the shortcut text is compared here and not the enabled
    // state. A menu shows the first sequence of its command, so the order within sequences
    // matters. The search below takes begin() and end() from separate calls and keeps a reference
    // to the result, so shortcuts() has to return the same lasting list each time.
    for (const CommandShortcut& shortcut : AppCommands::shortcuts()) {
        SCOPED_TRACE(shortcut.command.toStdString());
        ASSERT_TRUE(states.count(shortcut.command));
        EXPECT_EQ(states.at(shortcut.command).shortcut, AppCommands::shortcutText(shortcut.sequences.front()));
    }
    // Ctrl++ is the second key of Zoom In.
    const auto& zoomIn = *std::find_if(AppCommands::shortcuts().begin(), AppCommands::shortcuts().end(),
                                       [](const CommandShortcut& s) { return s.command == QLatin1String("zoomIn"); });
    // Stops the test on a wrong count, because the next line reads the second sequence.
    ASSERT_EQ(zoomIn.sequences.size(), 2U);
    EXPECT_EQ(AppCommands::shortcutText(zoomIn.sequences[1]), QStringLiteral("Ctrl++"));
}

}  // namespace
}  // namespace quorvel::testing
