// The single keys: which key, in which state, does what, and what leaves a key alone.
#include <gtest/gtest.h>

#include "views/shell/KeyboardShortcuts.hpp"

namespace quorvel::testing {
namespace {

using Kind = KeyActionKind;
using Tool = ActiveEditCanvasTool;
using Mode = LibraryViewMode;

// Builds a press from a key code alone. The typed text stays empty, so an expected match can only
// come from the code, and Shift is the one modifier a caller can add.
KeyPress code(int key, bool shift = false) {
    return {key, {}, shift ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::KeyboardModifiers(Qt::NoModifier)};
}
// Builds a press from typed text with the key code left at 0, so these rows are decided by the
// character. A caller that means a shifted key has to pass both the resulting character and the
// modifier: "G" with Shift, or "!" for Shift and 1.
KeyPress text(const char* typed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {0, QString::fromUtf8(typed), modifiers};
}

// The workspace is not set here, so the library rows rely on the default that KeyContext gives it.
// The default arguments describe a 4-column grid with an active photo, and rows name only what
// differs from that.
KeyContext library(Mode mode = Mode::grid, std::int64_t columns = 4, bool active = true) {
    KeyContext context;
    context.viewMode = mode;
    context.columnCount = columns;
    context.hasActive = active;
    return context;
}
// Starts from a library context in loupe mode, so an edit context still carries 4 columns and an
// active photo. That is why "down in edit" is a real check: it expects a step of 1 although
// columnCount is 4.
KeyContext edit(Tool tool = Tool::none, bool fit = true) {
    KeyContext context = library(Mode::loupe);
    context.workspace = Workspace::edit;
    context.canvasTool = tool;
    context.zoomToFit = fit;
    return context;
}

// Runs decide() as a plain function of a press and a context, with no window or event loop. Rows
// are independent of each other, so a new one can go anywhere in the table.
TEST(KeyboardShortcutsTest, KeysActOnTheStateTheyMeet) {
    struct Case {
        const char* label;
        KeyPress key;
        KeyContext context;
        Kind kind;
        // Signed step in photos, compared for moveActive rows only; other rows leave it at 0. In
        // the grid it is one row's worth: with 4 columns Down gives 4 and Up gives -4. With 0
        // columns Down still gives 1, so the key never turns into a move of nothing.
        std::int64_t offset = 0;
        // Compared for moveActive rows only, so rows of other kinds need not fill it in.
        bool extend = false;
    };
    // Several keys change meaning with the context, and neighbouring rows pin both sides. Escape
    // with the heal tool clears the tool, and only with no tool does it leave edit, so getting out
    // takes two presses. Without an active photo Return yields pass but Space yields consume, two
    // outcomes that must stay distinct.
    const Case cases[] = {
        {"down in a 4-column grid", code(Qt::Key_Down), library(Mode::grid, 4), Kind::moveActive, 4},
        {"up in a 4-column grid", code(Qt::Key_Up), library(Mode::grid, 4), Kind::moveActive, -4},
        {"down with one column", code(Qt::Key_Down), library(Mode::grid, 1), Kind::moveActive, 1},
        {"down with no columns", code(Qt::Key_Down), library(Mode::grid, 0), Kind::moveActive, 1},
        {"down in loupe", code(Qt::Key_Down), library(Mode::loupe, 4), Kind::moveActive, 1},
        {"down in compare", code(Qt::Key_Down), library(Mode::compare, 4), Kind::moveActive, 1},
        {"up in survey", code(Qt::Key_Up), library(Mode::survey, 4), Kind::moveActive, -1},
        {"down in edit", code(Qt::Key_Down), edit(), Kind::moveActive, 1},
        {"shift right extends", code(Qt::Key_Right, true), library(), Kind::moveActive, 1, true},
        {"left", code(Qt::Key_Left), library(), Kind::moveActive, -1},
        {"return in library opens", code(Qt::Key_Return), library(), Kind::openActive},
        {"enter in library opens", code(Qt::Key_Enter), library(), Kind::openActive},
        {"return without active passes", code(Qt::Key_Return), library(Mode::grid, 4, false), Kind::pass},
        {"return in crop leaves crop", code(Qt::Key_Return), edit(Tool::crop), Kind::toggleCanvasTool},
        {"return in edit passes", code(Qt::Key_Return), edit(Tool::masks), Kind::pass},
        {"space in edit", code(Qt::Key_Space), edit(), Kind::toggleZoom},
        {"space in loupe", code(Qt::Key_Space), library(Mode::loupe), Kind::setViewMode},
        {"space in grid with active", code(Qt::Key_Space), library(), Kind::setViewMode},
        {"space without active is consumed", code(Qt::Key_Space), library(Mode::grid, 4, false), Kind::consume},
        {"escape leaves the tool first", code(Qt::Key_Escape), edit(Tool::heal), Kind::clearCanvasTool},
        {"escape then leaves edit", code(Qt::Key_Escape), edit(), Kind::setWorkspace},
        {"escape in loupe", code(Qt::Key_Escape), library(Mode::loupe), Kind::setViewMode},
        {"escape in grid passes", code(Qt::Key_Escape), library(), Kind::pass},
        {"g", text("g"), edit(), Kind::showLibrary},
        {"shift G acts like g", text("G", Qt::ShiftModifier), edit(), Kind::showLibrary},
        {"d edits", text("d"), library(), Kind::setWorkspace},
        {"p picks", text("p"), library(), Kind::setFlag},
        {"0 rates", text("0"), library(), Kind::setRating},
        {"shift 1 is a symbol", text("!", Qt::ShiftModifier), library(), Kind::pass},
        {"7 labels", text("7"), library(), Kind::setColorLabel},
        {"backslash in library passes", text("\\"), library(), Kind::pass},
        {"backslash in edit", text("\\"), edit(), Kind::cycleBeforeAfter},
        {"j in library passes", text("j"), library(), Kind::pass},
        {"z in library passes", text("z"), library(), Kind::pass},
        {"z in edit", text("z"), edit(Tool::none, false), Kind::toggleZoom},
        {"r crops from library", text("r"), library(), Kind::editWithTool},
        {"[ with heal", text("["), edit(Tool::heal), Kind::adjustHealRadius},
        {"] without heal passes", text("]"), edit(Tool::crop), Kind::pass},
        {"no text passes", text(""), library(), Kind::pass},
        {"other letters pass", text("q"), library(), Kind::pass},
        {"two characters pass", text("gg"), library(), Kind::pass},
    };
    for (const Case& c : cases) {
        // EXPECT failures do not stop the loop, so one run can report several rows; the trace adds
        // the row's label to each report.
        SCOPED_TRACE(c.label);
        const KeyAction action = KeyboardShortcuts::decide(c.key, c.context);
        EXPECT_EQ(action.kind, c.kind);
        // Offset and extend are stated by the table only for moves. Arguments of several other
        // kinds are checked in ArgumentsOfTheActions.
        if (c.kind == Kind::moveActive) {
            EXPECT_EQ(action.offset, c.offset);
            EXPECT_EQ(action.extend, c.extend);
        }
    }
}

// The table above compares kinds, which cannot tell one rating, label or flag from another; here
// the value carried by the action is checked.
TEST(KeyboardShortcutsTest, ArgumentsOfTheActions) {
    EXPECT_EQ(KeyboardShortcuts::decide(text("7"), library()).label, ColorLabel::yellow);
    EXPECT_EQ(KeyboardShortcuts::decide(text("9"), library()).label, ColorLabel::blue);
    // Zero is a rating of its own, not a missing one. 0 and 5 go to the rating while 7 and 9 go to
    // the color label, so the digits are split between two actions.
    EXPECT_EQ(KeyboardShortcuts::decide(text("0"), library()).rating, 0);
    EXPECT_EQ(KeyboardShortcuts::decide(text("5"), library()).rating, 5);
    EXPECT_EQ(KeyboardShortcuts::decide(text("u"), library()).flag, PhotoFlag::none);
    EXPECT_EQ(KeyboardShortcuts::decide(text("x"), library()).flag, PhotoFlag::reject);
    EXPECT_EQ(KeyboardShortcuts::decide(text("n"), library()).viewMode, Mode::survey);
    EXPECT_EQ(KeyboardShortcuts::decide(text("m"), library()).tool, Tool::masks);
    // Space yields setViewMode from both loupe and grid, so only the target mode shows that it
    // toggles: loupe goes to grid, and grid goes to loupe.
    EXPECT_EQ(KeyboardShortcuts::decide(code(Qt::Key_Space), library(Mode::loupe)).viewMode, Mode::grid);
    EXPECT_EQ(KeyboardShortcuts::decide(code(Qt::Key_Space), library()).viewMode, Mode::loupe);
    EXPECT_EQ(KeyboardShortcuts::decide(code(Qt::Key_Escape), edit()).workspace, Workspace::library);
    // The sign gives the direction and one press is a step of 0.005. The heal tool has to be
    // active, since "]" with the crop tool passes in the table above.
    EXPECT_DOUBLE_EQ(KeyboardShortcuts::decide(text("["), edit(Tool::heal)).delta, -0.005);
    EXPECT_DOUBLE_EQ(KeyboardShortcuts::decide(text("]"), edit(Tool::heal)).delta, 0.005);
}

// blocked() takes no KeyContext: whether a key may act at all is settled apart from what it would
// do.
TEST(KeyboardShortcutsTest, GatesLeaveTheKeyAlone) {
    struct Case {
        const char* label;
        KeyPress key;
        // Filled by position in the rows: text field, then sheet or menu, then modal alert.
        // Reordering the fields of KeyGates would still compile but change what the rows test.
        KeyGates gates;
        bool blocked;
    };
    // Each gate row raises a single flag, so every flag is shown to block by itself. The modifier
    // rows leave the gates at their defaults: Ctrl, Alt and Meta block, while Shift, the keypad
    // modifier and AltGr (GroupSwitchModifier) do not, as these can be part of typing an ordinary
    // character.
    const Case cases[] = {
        {"plain digit", text("3"), {}, false},
        {"shift arrow", code(Qt::Key_Right, true), {}, false},
        {"text field focused", text("3"), {true, false, false}, true},
        {"sheet or menu open", text("3"), {false, true, false}, true},
        {"arrow under an open sheet", code(Qt::Key_Down), {false, true, false}, true},
        {"modal alert", text("3"), {false, false, true}, true},
        {"ctrl 1", text("1", Qt::ControlModifier), {}, true},
        {"alt g", text("g", Qt::AltModifier), {}, true},
        {"meta g", text("g", Qt::MetaModifier), {}, true},
        {"altgr is not alt", text("@", Qt::GroupSwitchModifier), {}, false},
        {"keypad digit", text("3", Qt::KeypadModifier), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KeyboardShortcuts::blocked(c.key, c.gates), c.blocked);
    }
}

}  // namespace
}  // namespace quorvel::testing
