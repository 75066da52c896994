// The main toolbar's texts and enabled states, the toast's timeline on a manual clock and the
// activity spinner, as tables.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "appmodel/AppModel.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/TempFolder.hpp"
#include "views/shell/MainToolbarState.hpp"
#include "views/shell/ToastController.hpp"

namespace quorvel::testing {
namespace {

// Shared end of the cull help. It starts with a space because it is joined straight onto a count
// phrase, as in "Analyze 5 selected" + " photos on-device…".
const QString kCullTail = QStringLiteral(" photos on-device: marks top Picks and rejects blurry or eyes-closed shots");

// textsFor() works from a ToolbarInputs value alone, so these rows need no AppModel, unlike the
// toast tests further down.
TEST(MainToolbarStateTest, TextsAndStatesFollowTheModel) {
    // The two photos are opposites: this one has an exposure summary and no copy name, the next a
    // copy name and no summary.
    const ToolbarPhoto plain{"IMG_1.dng", "35mm  f/2  1/250  ISO 200", ""};
    const ToolbarPhoto copy{"IMG_2.dng", "", "Copy 1"};
    struct Case {
        const char* label;
        // Rows use designated initializers and leave the remaining fields at their defaults. The
        // designators must follow the declaration order in ToolbarInputs, or the row does not
        // compile.
        ToolbarInputs in;
        // A function per row rather than expected values, so that a row asserts only the texts its
        // inputs are about.
        std::function<void(const ToolbarTexts&)> check;
    };
    const Case cases[] = {
        {"nothing visible, no cull", {},
         [](const ToolbarTexts& t) {
             // No visible photos and no cull under way leaves nothing to analyze. The "2 of 10"
             // row also has nothing visible but expects the button enabled, because a cull is
             // running.
             EXPECT_FALSE(t.aiCullEnabled);
             EXPECT_EQ(t.exportTitle, "Export");
             EXPECT_FALSE(t.exportEnabled);
             EXPECT_FALSE(t.importIconOnly);
             EXPECT_EQ(t.importHelp,
                       "Import photos from a folder (Ctrl+Shift+I). Cards and cameras appear in the sidebar.");
             EXPECT_EQ(t.workspaceHelp, QStringLiteral("Library (G) · Edit (E)"));
             EXPECT_FALSE(t.photoTitleShown);
             EXPECT_FALSE(t.pasteSettingsEnabled);
         }},
        {"one selected of 12 visible", {.targetCount = 1, .selectedCount = 1, .visibleCount = 12, .activePhoto = plain},
         [](const ToolbarTexts& t) {
             EXPECT_TRUE(t.aiCullEnabled);
             EXPECT_EQ(t.aiCullTitle, "AI Cull");
             // A single selected photo does not narrow the cull: the help counts all 12 visible
             // photos and the title carries no number. With five selected, the count becomes 5.
             EXPECT_EQ(t.aiCullHelp, "Analyze all 12 visible" + kCullTail);
             // The title gets a number only from more than one target: 1 gives "Export", 3 gives
             // "Export 3".
             EXPECT_EQ(t.exportTitle, "Export");
             EXPECT_TRUE(t.exportEnabled);
             // Syncing copies edits across photos, so a single target is not enough.
             EXPECT_FALSE(t.syncEnabled);
             EXPECT_FALSE(t.syncSettingsEnabled);
             EXPECT_EQ(t.exportHelp, "Export selected photos (Ctrl+Shift+E)");
             EXPECT_EQ(t.syncHelp, "Sync edits across selected photos (Ctrl+Shift+S)");
         }},
        {"five selected, two of them targets enough to sync",
         {.targetCount = 5, .selectedCount = 5, .visibleCount = 12, .hasClipboard = true},
         [](const ToolbarTexts& t) {
             EXPECT_EQ(t.aiCullTitle, "AI Cull 5");
             EXPECT_EQ(t.aiCullHelp, "Analyze 5 selected" + kCullTail);
             EXPECT_EQ(t.exportTitle, "Export 5");
             EXPECT_TRUE(t.syncEnabled);
             EXPECT_TRUE(t.syncSettingsEnabled);
             // This is the row that sets hasClipboard; the first row, without it, expects paste to
             // be disabled.
             EXPECT_TRUE(t.pasteSettingsEnabled);
         }},
        {"three targets export with their count", {.targetCount = 3, .selectedCount = 3, .visibleCount = 3},
         [](const ToolbarTexts& t) { EXPECT_EQ(t.exportTitle, "Export 3"); }},
        {"a cull at 2 of 10 with nothing visible",
         {.visibleCount = 0, .cullProgress = std::make_pair(std::int64_t{2}, std::int64_t{10})},
         [](const ToolbarTexts& t) {
             // The pair is done first, then total: {2, 10} reads "2/10". Progress replaces the
             // usual title.
             EXPECT_EQ(t.aiCullTitle, "Culling 2/10");
             EXPECT_TRUE(t.aiCullEnabled);
         }},
        {"editing a photo with exposure data",
         {.editing = true, .targetCount = 1, .selectedCount = 1, .visibleCount = 3, .activePhoto = plain},
         [](const ToolbarTexts& t) {
             EXPECT_TRUE(t.importIconOnly);
             // Shorter than in the library, where the help goes on to mention cards and cameras in
             // the sidebar.
             EXPECT_EQ(t.importHelp, "Import photos from a folder (Ctrl+Shift+I)");
             EXPECT_TRUE(t.photoTitleShown);
             EXPECT_EQ(t.photoFilename, "IMG_1.dng");
             EXPECT_EQ(t.photoSummary, "35mm  f/2  1/250  ISO 200");
             EXPECT_EQ(t.photoCopyName, "");
             EXPECT_TRUE(t.autoFilmEnabled);
             EXPECT_EQ(t.autoFilmHelp, "Choose film automatically (Ctrl+Shift+U)");
             EXPECT_TRUE(t.resetEditsEnabled);
             EXPECT_TRUE(t.snapshotEnabled);
         }},
        {"editing a virtual copy without exposure data",
         {.editing = true, .targetCount = 1, .visibleCount = 3, .activePhoto = copy},
         [](const ToolbarTexts& t) {
             EXPECT_EQ(t.photoSummary, "");
             // The brackets are added by textsFor(), since the input is plain "Copy 1". An empty
             // copy name stays empty instead of becoming "[]", as the row before checks.
             EXPECT_EQ(t.photoCopyName, "[Copy 1]");
         }},
        {"editing without an active photo", {.editing = true, .visibleCount = 3},
         [](const ToolbarTexts& t) {
             // Three visible photos do not help here: the title and the actions on a single photo
             // depend on an active photo.
             EXPECT_FALSE(t.photoTitleShown);
             EXPECT_FALSE(t.autoFilmEnabled);
             EXPECT_FALSE(t.copySettingsEnabled);
             EXPECT_FALSE(t.virtualCopyEnabled);
             EXPECT_FALSE(t.filmLinkEnabled);
             EXPECT_FALSE(t.resetEditsEnabled);
         }},
        {"inspector shown", {.showInspector = true},
         [](const ToolbarTexts& t) {
             // The text names what a click will do, not the present state, so a shown inspector
             // reads "Hide".
             EXPECT_EQ(t.inspectorHelp, "Hide Inspector (Ctrl+I)");
             EXPECT_EQ(t.inspectorLabel, "Hide Inspector");
         }},
        {"inspector hidden", {.showInspector = false},
         [](const ToolbarTexts& t) {
             EXPECT_EQ(t.inspectorHelp, "Show Inspector (Ctrl+I)");
             EXPECT_EQ(t.inspectorLabel, "Show Inspector");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.check(MainToolbarState::textsFor(c.in));
    }
}

// The busy flag takes precedence: with it set and 4 thumbnails pending, the help speaks of
// intelligence and the count is not mentioned.
TEST(MainToolbarStateTest, Spinner) {
    struct Case {
        const char* label;
        bool aiBusy;
        int pending;
        bool shown;
        const char* help;
    };
    const Case cases[] = {
        {"intelligence wins over pending thumbnails", true, 4, true, "On-device intelligence is working"},
        {"intelligence alone", true, 0, true, "On-device intelligence is working"},
        {"one pending", false, 1, true, "Updating 1 previews"},
        {"twelve pending", false, 12, true, "Updating 12 previews"},
        {"idle", false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto [shown, help] = MainToolbarState::spinner(c.aiBusy, c.pending);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(help, QString::fromUtf8(c.help));
    }
}

// A model on a manual executor: the toast's waits run only when the test moves the clock.
struct ToastRig {
    // Member order matters. Members are destroyed in reverse, so the toast goes before the model
    // it points to, and the model before the executor, defaults and folder it uses.
    TempFolder folder;
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;
    ToastController toast;

    ToastRig() {
        // Set before the model is built, so that the library path it can read from the defaults
        // already lies in the temporary folder.
        defaults.setString("libraryPath", (folder.path() / "Library").string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        // The clock is the executor's own, so the model's time and the scheduled waits move
        // together when a test calls advance().
        environment.clock = &executor.clock();
        model = std::make_unique<AppModel>(environment);
        toast.setModel(model.get());
    }
};

TEST(ToastControllerTest, Timeline) {
    using Message = std::optional<std::string>;
    // At each time: what is written (if anything), then the message expected right after.
    struct Step {
        // Seconds on the rig's clock, not since the previous step; times within a row must not
        // decrease.
        double at;
        // Two levels of optional: an empty outer one writes nothing, while an outer one holding
        // nullopt writes a cleared message. Hence {} and Message(std::nullopt) are different
        // steps.
        std::optional<Message> write;
        Message expected;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // Each wait concerns its own message. "First" at 0 is due at 2.5, but "Second" was written at
    // 1, so that wait leaves it alone and it clears at 3.5. Rewriting "Same" at 1 does not restart
    // the wait, so it clears at 2.5, not 3.5. "Later" at 2 outlives the wait left from "Gone" and
    // clears at 4.5.
    const Case cases[] = {
        {"one message clears at 2.5 s",
         {{0, Message("Saved"), "Saved"}, {2.49, {}, "Saved"}, {2.5, {}, std::nullopt}}},
        {"a second text shows its own 2.5 s; the first wait clears nothing",
         {{0, Message("First"), "First"},
          {1, Message("Second"), "Second"},
          {2.5, {}, "Second"},
          {3.49, {}, "Second"},
          {3.5, {}, std::nullopt}}},
        {"the same text rewritten keeps its wait",
         {{0, Message("Same"), "Same"}, {1, Message("Same"), "Same"}, {2.5, {}, std::nullopt}}},
        {"cleared elsewhere, nothing is cleared later",
         {{0, Message("Gone"), "Gone"},
          {1, Message(std::nullopt), std::nullopt},
          {2, Message("Later"), "Later"},
          {2.5, {}, "Later"},
          {4.5, {}, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each row, so no wait or clock time carries over from the row before.
        ToastRig rig;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            // advance() takes a duration, so the step's absolute time is turned into the distance
            // from now. Time moves before the write, so waits that fall due by then act on the old
            // message.
            rig.executor.advance(step.at - rig.executor.now());
            if (step.write) rig.model->setMessage(*step.write);
            // Checks the model as well as the toast: when the time is up the message itself is
            // gone from the model, not just hidden from view.
            EXPECT_EQ(rig.model->message(), step.expected);
            EXPECT_EQ(rig.toast.shown(), step.expected.has_value());
            // The text is compared only while a message is expected; what text() returns for a
            // hidden toast is left open.
            if (step.expected) {
                EXPECT_EQ(rig.toast.text().toStdString(), *step.expected);
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::testing
