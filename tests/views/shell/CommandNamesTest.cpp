// Every command name a surface uses is one the command table knows: the menu bar's items and
// keys, the toolbar's buttons (read from its QML), the single keys' actions and the photo
// context menu's buttons. A misspelt name would otherwise do nothing, silently.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <string>

#include "views/controls/Commands.hpp"
#include "views/library/ContextMenuModel.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/KeyboardShortcuts.hpp"

namespace quorvel::testing {
namespace {

// Gathers command names from the menu state, the shortcut list, QML sources, the single-key
// actions and the context menu, and looks them up with findCommand, where a null result means an
// unknown name. QML is scanned as plain text, so a name put together at run time is not seen by
// these checks. Lower bounds and exact counts stand beside the loops, because a loop over an empty
// set would pass without testing anything.
bool known(const QString& name) { return findCommand(name.toStdString()) != nullptr; }

// The first argument of every `pattern` match in the QML files of one views folder.
std::set<QString> namesInQml(const char* folder, const QString& pattern) {
    // A set, so a name used by several buttons or menus is checked once and failures come in a
    // stable order.
    std::set<QString> names;
    const QRegularExpression expression(pattern);
    // The path is joined by literal concatenation, so QUORVEL_SOURCE_DIR has to expand to a string
    // literal. Subfolders are searched too.
    QDirIterator files(QStringLiteral(QUORVEL_SOURCE_DIR "/src/views/") + QLatin1String(folder),
                       {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // An expectation does not stop the scan: a file that can't be opened fails the test, adds
        // no names, and the remaining files are still read.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // Capture group 1 is the name, so a pattern passed in needs at least one group.
        for (auto match = expression.globalMatch(text); match.hasNext();) names.insert(match.next().captured(1));
    }
    return names;
}

TEST(CommandNamesTest, TheTableHoldsEachNameOnce) {
    std::set<std::string_view> seen;
    for (const Command& command : commands()) {
        SCOPED_TRACE(std::string(command.name));
        // insert reports false in second when the name is already there, which is how a duplicate
        // shows.
        EXPECT_TRUE(seen.insert(command.name).second);
        // Compares addresses: the lookup must return this very table entry. With two entries of
        // one name, at least one of them would fail here.
        EXPECT_EQ(findCommand(command.name), &command);
    }
    EXPECT_EQ(findCommand("noSuchCommand"), nullptr);
}

TEST(CommandNamesTest, MenuBarItemsAndKeysAreCommandsOrSubmenus) {
    const auto states = AppCommands::states(CommandInputs{});
    const auto& submenus = AppCommands::submenus();
    const auto isSubmenu = [&submenus](const QString& name) {
        return std::find(submenus.begin(), submenus.end(), name) != submenus.end();
    };
    for (const auto& [name, state] : states) {
        SCOPED_TRACE(name.toStdString());
        // On two bools, not-equal means exactly one holds: a name that is neither a command nor a
        // submenu fails, and so does one that is both.
        EXPECT_NE(known(name), isSubmenu(name));
    }
    for (const CommandShortcut& shortcut : AppCommands::shortcuts()) {
        SCOPED_TRACE(shortcut.command.toStdString());
        EXPECT_TRUE(known(shortcut.command));
    }
    // The window's menus name their items in QML; each one must be an item the commands know.
    const auto inQml = namesInQml("shell", QStringLiteral(R"(\bcommand:\s*"([^"]+)\")"));
    // Guards the loop below: if the pattern stopped matching the QML, there would be nothing left
    // to check.
    EXPECT_GT(inQml.size(), 40u);
    for (const QString& name : inQml) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(states.contains(name));
    }
}

TEST(CommandNamesTest, ToolbarButtonsAreCommands) {
    // The backslash before the last quote keeps the raw string from ending at that point; the
    // expression itself reads it as a plain quote. For example, toolbarState.trigger("edit")
    // yields edit.
    const auto inQml = namesInQml("shell", QStringLiteral(R"(toolbarState\.trigger\("([^"]+)\")"));
    EXPECT_GT(inQml.size(), 10u);
    for (const QString& name : inQml) {
        SCOPED_TRACE(name.toStdString());
        // The workspace picker passes its index; it runs "library" or "edit".
        EXPECT_TRUE(known(name) || name == QLatin1String("workspace"));
    }
    // Asserted by name, since the scan yields just "workspace" for the picker and can't show that
    // the commands behind it exist.
    EXPECT_TRUE(known(QStringLiteral("library")) && known(QStringLiteral("edit")) &&
                known(QStringLiteral("cancelAICull")));
}

TEST(CommandNamesTest, SingleKeyActionsAreCommands) {
    std::vector<KeyAction> actions;
    // Walks the enum by number, so it relies on the kinds being contiguous from 0 with
    // adjustHealRadius last; a kind added after that one would not be reached.
    for (int kind = 0; kind <= static_cast<int>(KeyActionKind::adjustHealRadius); ++kind) {
        // One action is reused within a kind, so later loops keep the last tool, mode and so on
        // from earlier ones. That does no harm, as the names end up in a set.
        KeyAction action;
        action.kind = static_cast<KeyActionKind>(kind);
        for (auto tool : {ActiveEditCanvasTool::crop, ActiveEditCanvasTool::masks, ActiveEditCanvasTool::heal}) {
            action.tool = tool;
            for (auto mode : {LibraryViewMode::grid, LibraryViewMode::loupe, LibraryViewMode::compare,
                              LibraryViewMode::survey}) {
                action.viewMode = mode;
                actions.push_back(action);
            }
        }
        for (auto workspace : {Workspace::library, Workspace::edit}) {
            action.workspace = workspace;
            actions.push_back(action);
        }
        for (auto flag : {PhotoFlag::none, PhotoFlag::pick, PhotoFlag::reject}) {
            action.flag = flag;
            actions.push_back(action);
        }
        for (int rating = 0; rating <= 5; ++rating) {
            action.rating = rating;
            actions.push_back(action);
        }
        // Relies on purple being the last label, in the same way as the loop over kinds.
        for (int label = 0; label <= static_cast<int>(ColorLabel::purple); ++label) {
            action.label = static_cast<ColorLabel>(label);
            actions.push_back(action);
        }
    }
    std::set<std::string> used;
    for (const KeyAction& action : actions) {
        const auto command = KeyboardShortcuts::commandOf(action);
        // These four kinds must have no command name, and the others must have one; the comparison
        // below fails in either direction.
        const bool direct = action.kind == KeyActionKind::pass || action.kind == KeyActionKind::consume ||
                            action.kind == KeyActionKind::moveActive ||
                            action.kind == KeyActionKind::adjustHealRadius;
        SCOPED_TRACE(static_cast<int>(action.kind));
        EXPECT_EQ(command.has_value(), !direct);
        if (!command) continue;
        SCOPED_TRACE(*command);
        EXPECT_NE(findCommand(*command), nullptr);
        used.insert(*command);
    }
    // Ratings, flags, labels, views, tools, workspaces and the editor's toggles.
    EXPECT_EQ(used.size(), 6u + 3 + 6 + 4 + 3 + 2 + 5);
}

TEST(CommandNamesTest, ContextMenuButtonsAreCommands) {
    ContextMenuState state;
    // Three targets, so the menu is built for several photos.
    state.targetCount = 3;
    const ContextMenuModel menu(state);
    int buttons = 0;
    for (const ContextMenuItem& item : menu.items()) {
        if (item.kind != ContextMenuItem::Kind::button) continue;
        SCOPED_TRACE(item.key);
        EXPECT_NE(findCommand(item.key), nullptr);
        ++buttons;
    }
    // An exact count, so adding or removing a button means changing this number as well.
    EXPECT_EQ(buttons, 14);
}

}  // namespace
}  // namespace quorvel::testing
