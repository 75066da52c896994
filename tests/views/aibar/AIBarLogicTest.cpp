// The Describe bar's status line in priority order and its enabling, as tables; then the logic
// on a real model: the production (unavailable) language model, Auto Sync over several
// targets, a request held "thinking" by the scripted model, a chip and a note with markup.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/aibar/AIBarLogic.hpp"
#include "views/aibar/HeldLanguageModel.hpp"
#include "views/support/LibraryFixture.hpp"

namespace quorvel::testing {
namespace {

using Kind = AIBarStatusKind;

// Expected texts are spelled out in full, so a change of wording in the bar fails here as well as
// a change of rank.
TEST(AIBarLogic, StatusInPriorityOrder) {
    struct Case {
        const char* label;
        // Filled by position: busy, note, language model available, Auto Sync on, number of
        // targets.
        AIBarStatusInputs in;
        AIBarStatus out;
    };
    const std::string privacy = "Non-destructive recipe edit · originals stay untouched";
    const std::string unavailable = "On-device language model unavailable — local-only, never uses cloud.";
    // Rows set several conditions at once so that only the ranking can decide. The first has a
    // note, no model and Auto Sync over 4 targets, yet must say busy. A missing note is nullopt;
    // an empty string counts as a note and gives an empty line. Auto Sync needs at least two
    // targets: 2 shows its line, 1 falls back to the privacy text.
    const Case cases[] = {
        {"busy wins over a note", {true, "Old note", false, true, 4}, {"Thinking locally on this computer…", Kind::busy}},
        {"a note wins over Auto Sync", {false, "Warm · On-device AI", true, true, 4}, {"Warm · On-device AI", Kind::note}},
        {"a note wins when unavailable", {false, "Not here", false, false, 1}, {"Not here", Kind::note}},
        {"an empty note is still a note", {false, "", true, false, 1}, {"", Kind::note}},
        {"Auto Sync with four targets", {false, std::nullopt, true, true, 4},
         {"Auto Sync active · applies to 4 selected photos", Kind::autoSync}},
        {"Auto Sync with two targets", {false, std::nullopt, true, true, 2},
         {"Auto Sync active · applies to 2 selected photos", Kind::autoSync}},
        {"Auto Sync with one target", {false, std::nullopt, true, true, 1}, {privacy, Kind::privacy}},
        {"several targets without Auto Sync", {false, std::nullopt, true, false, 4}, {privacy, Kind::privacy}},
        {"unavailable, even with Auto Sync", {false, std::nullopt, false, true, 4}, {unavailable, Kind::unavailable}},
        {"unavailable", {false, std::nullopt, false, false, 0}, {unavailable, Kind::unavailable}},
    };
    for (const Case& c : cases) {
        // Names the failing row; the EXPECT below lets the remaining rows run.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AIBarLogic::status(c.in), c.out);
    }
}

TEST(AIBarLogic, EnablingFollowsPromptPhotoBusyAndUndo) {
    struct Case {
        const char* label;
        // Filled by position: prompt text, photo present, busy, undo available.
        AIBarControlInputs in;
        AIBarControls out;  // apply, chips, field, progress, undo shown, undo enabled
    };
    // Blankness goes beyond ASCII: the third row includes U+3000, the ideographic space, and still
    // turns Apply off. In the busy row an undo is on offer, so it stays shown but cannot be used.
    const Case cases[] = {
        {"a prompt and a photo", {"warm", true, false, false}, {true, true, true, false, false, false}},
        {"blank: Apply off, chips on", {"", true, false, false}, {false, true, true, false, false, false}},
        {"spaces and line breaks are blank", {" \n\t\u3000", true, false, false}, {false, true, true, false, false, false}},
        {"no photo: Apply and chips off, the field editable", {"warm", false, false, false},
         {false, false, true, false, false, false}},
        {"busy: progress, everything off", {"warm", true, true, true}, {false, false, false, true, true, false}},
        {"an undo offer", {"", true, false, true}, {false, true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AIBarLogic::controls(c.in), c.out);
    }
}

// A model on a fixture library, run on a manual executor, with the given language model.
struct BarRig {
    // Declaration order matters. The model holds raw pointers to the defaults, the executor and
    // its clock, and the bar points at the model. Members are destroyed in reverse, so the bar
    // goes first, then the model, then what the model uses.
    LibraryFixture library;
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;
    AIBarLogic bar;

    BarRig(int photos, std::shared_ptr<LanguageModel> languageModel) : library(LibraryFixtureOptions{.photos = photos}) {
        // Must be set before launch: this setting is the only thing that ties the model to the
        // fixture's folder.
        defaults.setString("libraryPath", library.libraryFolder().string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        environment.clock = &executor.clock();
        environment.languageModel = std::move(languageModel);
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        // Runs the work launch queued on this thread, so the bar is attached to a model that has
        // already started up.
        executor.drain();
        bar.setModel(model.get());
    }
    // The condition is never true, so this drains for about 20 ms and gives up. It runs before any
    // member is destroyed, letting late work finish while the model still exists.
    ~BarRig() { settle([] { return false; }, std::chrono::milliseconds(20)); }

    // Alternates draining with a short sleep, which gives other threads time to hand work to the
    // executor. The condition is tested after each drain and before the time limit, so it is
    // checked at least once however short the limit.
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        // Real time, not the executor's manual clock that the model is given.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            executor.drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(AIBarLogic, ProductionModelIsUnavailableAndItsNoteWins) {
    BarRig rig(2, nullptr);
    EXPECT_EQ(rig.bar.statusText(), QStringLiteral("On-device language model unavailable — local-only, never uses cloud."));
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("unavailable"));
    ASSERT_TRUE(rig.model->hasActivePhoto());
    // The padding does not make the prompt blank, so Apply stays enabled.
    rig.bar.setPrompt(QStringLiteral("  warm  "));
    EXPECT_TRUE(rig.bar.applyEnabled());
    rig.bar.apply(rig.bar.prompt());
    // Nothing is drained after apply, so with no model the note must be set by the time the call
    // returns.
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("note"));
    EXPECT_TRUE(rig.bar.statusPaper());
    EXPECT_EQ(rig.bar.statusLines(), 2);
    EXPECT_EQ(rig.bar.statusText().toStdString(), *rig.model->editState()->aiNote());
    EXPECT_TRUE(rig.bar.statusText().contains(QStringLiteral("never sends photos to the cloud")));
    // Only the busy line outranks the note.
    rig.model->setAutoSync(true);
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("note"));
    rig.model->editState()->setAiBusy(true);
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("busy"));
    rig.model->editState()->setAiBusy(false);
}

TEST(AIBarLogic, AutoSyncCountsTheTargetsAndAvailabilityIsReadAfresh) {
    auto llm = std::make_shared<HeldLanguageModel>();
    BarRig rig(5, llm);
    rig.model->setAutoSync(true);
    EXPECT_EQ(rig.bar.statusText(), QStringLiteral("Non-destructive recipe edit · originals stay untouched"));
    PhotoIDSet four;
    // Four of the five photos, so the count in the text can only come from the selection, not the
    // library's size.
    for (int i = 0; i < 4; ++i) four.insert(rig.library.photos()[std::size_t(i)].id);
    rig.model->setSelection(four);
    rig.executor.drain();
    ASSERT_EQ(rig.model->targetCount(), 4);
    EXPECT_EQ(rig.bar.statusText(), QStringLiteral("Auto Sync active · applies to 4 selected photos"));
    EXPECT_TRUE(rig.bar.statusAmber());
    EXPECT_EQ(rig.bar.statusPixelSize(), 10);
    // Four targets are still selected with Auto Sync on, so this also shows unavailability
    // outranking it. Nothing is drained or signalled before the next check.
    llm->scripted->setAvailability(LanguageModelAvailability::modelNotReady);
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("unavailable"));
}

TEST(AIBarLogic, AHeldRequestDisablesTheBarAndAChipAsksWithItsText) {
    auto llm = std::make_shared<HeldLanguageModel>();
    // Set before the request is made, so it stops inside the model and the busy state can be
    // examined.
    llm->hold();
    llm->scripted->queueFailure("<b>First</b> paragraph.\n\nSecond <i>paragraph</i>.\n\nThird.\n\nFourth.");
    BarRig rig(2, llm);
    rig.model->editState()->setLastAIUndoAvailable(true);
    int changes = 0;
    QObject::connect(&rig.bar, &AIBarLogic::changed, [&] { ++changes; });
    // A chip both fills the prompt and sends it; no apply call follows.
    rig.bar.chip(1);
    EXPECT_EQ(rig.bar.prompt(), QStringLiteral("Moody silver B&W"));
    EXPECT_GT(changes, 0);
    // Wait until the request has actually reached the model; the checks below describe that held
    // state.
    ASSERT_TRUE(rig.settle([&] { return llm->waiting() == 1; }));
    EXPECT_EQ(rig.bar.statusText(), QStringLiteral("Thinking locally on this computer…"));
    EXPECT_TRUE(rig.bar.showsProgress());
    EXPECT_FALSE(rig.bar.fieldEnabled());
    EXPECT_FALSE(rig.bar.chipsEnabled());
    EXPECT_TRUE(rig.bar.undoShown());
    EXPECT_FALSE(rig.bar.undoEnabled());
    // Return while busy: the model ignores it.
    rig.bar.apply(QStringLiteral("another"));
    // Escape while thinking: the bar goes, the request runs on and its note waits.
    rig.model->editState()->setAiMode(true);
    rig.bar.close();
    EXPECT_FALSE(rig.model->editState()->aiMode());
    llm->release();
    ASSERT_TRUE(rig.settle([&] { return !rig.model->editState()->aiBusy(); }));
    // One request means the second apply was dropped, not queued. The assertion also guards the
    // index below.
    ASSERT_EQ(llm->scripted->requests().size(), 1u);
    // A substring match, since the prompt sent may wrap the chip's text in more words.
    EXPECT_NE(llm->scripted->requests()[0].prompt.text.find("Moody silver B&W"), std::string::npos);
    EXPECT_EQ(rig.bar.statusKind(), QStringLiteral("note"));
    // The tags arrive as literal text, neither stripped nor escaped.
    EXPECT_TRUE(rig.bar.statusText().startsWith(QStringLiteral("<b>First</b>")));
}

TEST(AIBarLogic, NoActivePhotoDisablesApplyAndChips) {
    BarRig rig(2, std::make_shared<HeldLanguageModel>());
    rig.model->setActiveID(std::nullopt);
    rig.bar.setPrompt(QStringLiteral("warm"));
    EXPECT_FALSE(rig.bar.applyEnabled());
    EXPECT_FALSE(rig.bar.chipsEnabled());
    EXPECT_TRUE(rig.bar.fieldEnabled());
    // Called directly, past the disabled button: it must start no request and leave no note.
    rig.bar.apply(rig.bar.prompt());
    EXPECT_FALSE(rig.model->editState()->aiBusy());
    EXPECT_FALSE(rig.model->editState()->aiNote());
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Lives on main's stack so that it outlasts every test; Qt also keeps a reference to argc.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
