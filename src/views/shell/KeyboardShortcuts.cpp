/*
 * Turns single key presses into library and editor actions. An event filter on the application
 * catches each press as it reaches a window, checks the gates (text focus, popup, modal window,
 * modifiers), decides on an action from a snapshot of the model, and applies it; the result tells
 * Qt whether to stop the event. Deciding is kept apart from applying, so the key table depends
 * only on the press and the context. A second path in the same filter lets Escape leave a text
 * field. install() must run after the application object exists.
 */
#include "views/shell/KeyboardShortcuts.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QWindow>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/GridViewState.hpp"
#include "views/controls/Commands.hpp"
#include "views/style/OpenCounter.hpp"

#include <iterator>
#include <string>

namespace quorvel {
namespace {

// Becomes null when the monitor is destroyed with the application, so installed() then reports
// false and a later install() may create a new one.
QPointer<KeyMonitor> installedMonitor;

// Whether `item` lies inside a popup (its content hangs below the popup's own item).
bool insidePopup(const QQuickItem* item) {
    // The walk starts at the item itself, so a popup's own item counts as inside it.
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return true;
    return false;
}

// An open popup owns the keyboard when the focus is inside it, or when the focused control
// keeps the focus while its popup list is open (a ComboBox moves its highlight and accepts
// with Return itself).
bool popupHoldsKeyboard(const QObject* focus) {
    const auto* item = qobject_cast<const QQuickItem*>(focus);
    if (!item) return false;
    if (insidePopup(item)) return true;
    // An item without a "popup" property gives an invalid variant, which converts to null and so
    // means no popup.
    const auto* popup = item->property("popup").value<QObject*>();
    return popup && popup->property("visible").toBool();
}

KeyAction actionOf(KeyActionKind kind) {
    KeyAction action;
    action.kind = kind;
    return action;
}

// The offset counts photos: negative goes back, positive forward. Extend is set by Shift.
KeyAction move(std::int64_t offset, bool extend) {
    KeyAction action = actionOf(KeyActionKind::moveActive);
    action.offset = offset;
    action.extend = extend;
    return action;
}

KeyAction showLibrary(LibraryViewMode mode) {
    KeyAction action = actionOf(KeyActionKind::showLibrary);
    action.viewMode = mode;
    return action;
}

KeyAction editWith(ActiveEditCanvasTool tool) {
    KeyAction action = actionOf(KeyActionKind::editWithTool);
    action.tool = tool;
    return action;
}

// Handles the keys known by code rather than by character. `matched` turns false only in the
// default case, so a listed key that ends in pass is still settled and its text is never tried as
// a character.
KeyAction decideKeyCode(const KeyPress& key, const KeyContext& context, bool& matched) {
    matched = true;
    const bool extend = key.modifiers.testFlag(Qt::ShiftModifier);
    const bool edit = context.workspace == Workspace::edit;
    // In a grid of 4 columns, Down moves by 4, one full row. The loupe, the other views, the
    // editor and a one-column grid all move by 1, so there Up and Down act like Left and Right.
    const std::int64_t step =
        (!edit && context.viewMode == LibraryViewMode::grid && context.columnCount >= 2) ? context.columnCount : 1;
    switch (key.key) {
    case Qt::Key_Left: return move(-1, extend);
    case Qt::Key_Right: return move(1, extend);
    case Qt::Key_Down: return move(step, extend);
    case Qt::Key_Up: return move(-step, extend);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the crop tool already active, toggling it closes it.
        if (edit && context.canvasTool == ActiveEditCanvasTool::crop) {
            KeyAction action = actionOf(KeyActionKind::toggleCanvasTool);
            action.tool = ActiveEditCanvasTool::crop;
            return action;
        }
        // Without the crop tool the key goes on, so a default button still receives it.
        if (!edit && context.hasActive) return actionOf(KeyActionKind::openActive);
        return actionOf(KeyActionKind::pass);
    // In the library, Space switches between loupe and grid: the loupe returns to the grid, and
    // any other view opens the loupe if a photo is active.
    case Qt::Key_Space:
        if (edit) return actionOf(KeyActionKind::toggleZoom);
        if (context.viewMode == LibraryViewMode::loupe) {
            KeyAction action = actionOf(KeyActionKind::setViewMode);
            action.viewMode = LibraryViewMode::grid;
            return action;
        }
        if (context.hasActive) {
            KeyAction action = actionOf(KeyActionKind::setViewMode);
            action.viewMode = LibraryViewMode::loupe;
            return action;
        }
        // With no active photo there is nothing to show, and apply() finds no command for this
        // kind.
        return actionOf(KeyActionKind::consume);
    // Each Escape steps back one level: an active tool is left first, then the editor, then any
    // library view other than the grid. In the grid itself the key passes on.
    case Qt::Key_Escape:
        if (edit) {
            if (context.canvasTool != ActiveEditCanvasTool::none) return actionOf(KeyActionKind::clearCanvasTool);
            KeyAction action = actionOf(KeyActionKind::setWorkspace);
            action.workspace = Workspace::library;
            return action;
        }
        if (context.viewMode != LibraryViewMode::grid) {
            KeyAction action = actionOf(KeyActionKind::setViewMode);
            action.viewMode = LibraryViewMode::grid;
            return action;
        }
        return actionOf(KeyActionKind::pass);
    default: matched = false; return actionOf(KeyActionKind::pass);
    }
}

// Matches the typed character rather than the key, so the letters follow the keyboard layout.
// Lowercasing makes "G" and "g" equal, so neither Shift nor Caps Lock matters.
KeyAction decideCharacter(const QString& text, const KeyContext& context) {
    const QString lowered = text.toLower();
    // Keys that type nothing give empty text and pass here, as does text of several characters.
    if (lowered.size() != 1) return actionOf(KeyActionKind::pass);
    const char16_t c = lowered.at(0).unicode();
    const bool edit = context.workspace == Workspace::edit;
    if (c >= u'0' && c <= u'5') {
        KeyAction action = actionOf(KeyActionKind::setRating);
        // The digit's distance from '0' is the rating: '3' gives 3, and '0' gives 0.
        action.rating = c - u'0';
        return action;
    }
    const auto label = [](ColorLabel value) {
        KeyAction action = actionOf(KeyActionKind::setColorLabel);
        action.label = value;
        return action;
    };
    const auto flag = [](PhotoFlag value) {
        KeyAction action = actionOf(KeyActionKind::setFlag);
        action.flag = value;
        return action;
    };
    // The brackets act only while the heal tool is active in the editor; elsewhere they pass. Each
    // press changes the radius by 0.005, down for "[" and up for "]".
    const auto heal = [&context, edit](double delta) {
        if (!edit || context.canvasTool != ActiveEditCanvasTool::heal) return actionOf(KeyActionKind::pass);
        KeyAction action = actionOf(KeyActionKind::adjustHealRadius);
        action.delta = delta;
        return action;
    };
    switch (c) {
    case u'g': return showLibrary(LibraryViewMode::grid);
    case u'l': return showLibrary(LibraryViewMode::loupe);
    case u'c': return showLibrary(LibraryViewMode::compare);
    case u'n': return showLibrary(LibraryViewMode::survey);
    case u'e':
    case u'd': {
        KeyAction action = actionOf(KeyActionKind::setWorkspace);
        action.workspace = Workspace::edit;
        return action;
    }
    case u'p': return flag(PhotoFlag::pick);
    case u'x': return flag(PhotoFlag::reject);
    case u'u': return flag(PhotoFlag::none);
    // The digits go on where the ratings stop: 0 to 5 rate, 6 to 9 set a color label.
    case u'6': return label(ColorLabel::red);
    case u'7': return label(ColorLabel::yellow);
    case u'8': return label(ColorLabel::green);
    case u'9': return label(ColorLabel::blue);
    case u'\\': return actionOf(edit ? KeyActionKind::cycleBeforeAfter : KeyActionKind::pass);
    case u'j': return actionOf(edit ? KeyActionKind::toggleClipping : KeyActionKind::pass);
    // Unlike the editor-only keys around them, these three have no workspace check, so they also
    // work from the library.
    case u'r': return editWith(ActiveEditCanvasTool::crop);
    case u'm': return editWith(ActiveEditCanvasTool::masks);
    case u'h': return editWith(ActiveEditCanvasTool::heal);
    case u'z': return actionOf(edit ? KeyActionKind::toggleZoom : KeyActionKind::pass);
    case u'[': return heal(-0.005);
    case u']': return heal(0.005);
    default: return actionOf(KeyActionKind::pass);
    }
}

}  // namespace

bool KeyboardShortcuts::blocked(const KeyPress& key, const KeyGates& gates) {
    if (gates.textFocus || gates.openPopup || gates.modalWindow) return true;
    // AltGr arrives as the group switch, not as Alt, so characters typed with it still count.
    return (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier;
}

// Key codes come first because keys such as Space and Return also carry text; the character table
// sees only what the first table doesn't list.
KeyAction KeyboardShortcuts::decide(const KeyPress& key, const KeyContext& context) {
    bool matched = false;
    KeyAction action = decideKeyCode(key, context, matched);
    if (matched) return action;
    return decideCharacter(key.text, context);
}

// Copies the values once per press, so decide() works without the model and can be called with a
// hand-made context.
KeyContext KeyboardShortcuts::contextOf(const AppModel& model) {
    KeyContext context;
    context.workspace = model.workspace();
    context.viewMode = model.gridState()->viewMode();
    context.columnCount = model.gridState()->columnCount();
    context.canvasTool = model.editState()->canvasTool();
    context.zoomToFit = model.editState()->zoomToFit();
    context.hasActive = model.activeID().has_value();
    return context;
}

// Names the command that carries out an action, or nothing. Pass and consume have nothing to run,
// while moveActive and adjustHealRadius carry an amount that a bare name can't hold, so apply()
// handles those two itself.
std::optional<std::string> KeyboardShortcuts::commandOf(const KeyAction& action) {
    const auto viewMode = [](LibraryViewMode mode) -> std::string {
        switch (mode) {
        case LibraryViewMode::grid: return "grid";
        case LibraryViewMode::loupe: return "loupe";
        case LibraryViewMode::compare: return "compare";
        case LibraryViewMode::survey: return "survey";
        }
        return "grid";
    };
    const auto tool = [](ActiveEditCanvasTool value) -> std::optional<std::string> {
        switch (value) {
        case ActiveEditCanvasTool::crop: return "crop";
        case ActiveEditCanvasTool::masks: return "masks";
        case ActiveEditCanvasTool::heal: return "heal";
        case ActiveEditCanvasTool::none: return std::nullopt;
        }
        return std::nullopt;
    };
    switch (action.kind) {
    case KeyActionKind::pass:
    case KeyActionKind::consume:
    case KeyActionKind::moveActive:
    case KeyActionKind::adjustHealRadius: return std::nullopt;
    // In the editor already, so the tool's command only toggles it.
    case KeyActionKind::toggleCanvasTool:
    case KeyActionKind::editWithTool: return tool(action.tool);
    case KeyActionKind::openActive: return "openInEditor";
    case KeyActionKind::toggleZoom: return "toggleZoom";
    // Only decided in the library, where the view mode's command leaves the workspace as it is.
    case KeyActionKind::setViewMode:
    case KeyActionKind::showLibrary: return viewMode(action.viewMode);
    case KeyActionKind::clearCanvasTool: return "leaveCanvasTool";
    case KeyActionKind::setWorkspace: return action.workspace == Workspace::edit ? "edit" : "library";
    case KeyActionKind::setFlag:
        switch (action.flag) {
        case PhotoFlag::pick: return "pick";
        case PhotoFlag::reject: return "reject";
        case PhotoFlag::none: return "unflag";
        }
        return std::nullopt;
    // A rating of 3 gives "rating3"; decideCharacter() produces only 0 to 5.
    case KeyActionKind::setRating: return "rating" + std::to_string(action.rating);
    case KeyActionKind::setColorLabel: {
        // Indexed by the label's numeric value, so the order here must follow ColorLabel.
        // Reordering one without the other would set the wrong color.
        static constexpr const char* kLabels[] = {"labelNone", "labelRed", "labelYellow",
                                                  "labelGreen", "labelBlue", "labelPurple"};
        const auto index = static_cast<std::size_t>(action.label);
        // A value beyond the table gives no command instead of reading past its end; a negative
        // one becomes huge in the cast and is caught too.
        if (index < std::size(kLabels)) return kLabels[index];
        return std::nullopt;
    }
    case KeyActionKind::cycleBeforeAfter: return "beforeAfter";
    case KeyActionKind::toggleClipping: return "clipping";
    }
    return std::nullopt;
}

// The two actions with an amount call the model directly. Everything else goes by command name,
// and an action without one does nothing.
void KeyboardShortcuts::apply(const KeyAction& action, AppModel& model) {
    switch (action.kind) {
    case KeyActionKind::moveActive: model.moveActive(action.offset, action.extend); return;
    case KeyActionKind::adjustHealRadius: model.adjustHealRadius(action.delta); return;
    default: break;
    }
    if (const auto command = commandOf(action)) {
        CommandContext context = CommandContext::of(model);
        runCommand(*command, context);
    }
}

bool KeyboardShortcuts::handleKeyDown(const KeyPress& key, const KeyGates& gates, AppModel& model) {
    // Checked before the model is read, so a blocked key changes nothing and goes on to whatever
    // has the focus.
    if (blocked(key, gates)) return false;
    const KeyAction action = decide(key, contextOf(model));
    apply(action, model);
    return action.handled();
}

KeyGates KeyboardShortcuts::currentGates() {
    KeyGates gates;
    const QObject* focus = QGuiApplication::focusObject();
    if (focus) {
        // Controls' TextField and TextArea derive from these.
        gates.textFocus = focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit");
    }
    // Two sources are needed: the count of open popups for the focused window, and the focused
    // item itself, which may sit in a popup or own one that is showing.
    gates.openPopup = OpenPopups::count(QGuiApplication::focusWindow()) > 0 || popupHoldsKeyboard(focus);
    gates.modalWindow = QGuiApplication::modalWindow() != nullptr;
    return gates;
}

void KeyboardShortcuts::install(AppModel& model) {
    // A repeated call keeps the first monitor and its model; a second filter would apply each key
    // twice.
    if (installedMonitor || !QCoreApplication::instance()) return;
    // Owned by the application, so it lives as long as the event loop it filters.
    installedMonitor = new KeyMonitor(model, QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installedMonitor);
}

bool KeyboardShortcuts::installed() { return installedMonitor != nullptr; }

KeyMonitor::KeyMonitor(AppModel& model, QObject* parent) : QObject(parent), model_(&model) {}

bool KeyMonitor::leaveTextField(QObject* watched, const QKeyEvent& key) {
    // Only a plain Escape counts. The keypad flag is ignored, but Shift or Ctrl with Escape is
    // left alone.
    if (key.key() != Qt::Key_Escape || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // The press reached the window's root item: the field and every item above it let it go.
    auto* root = qobject_cast<QQuickItem*>(watched);
    QQuickWindow* window = root ? root->window() : nullptr;
    // Other items see the press on its way up as well; acting on those would take Escape from
    // controls that handle it themselves.
    if (!window || root != window->contentItem()) return false;
    QQuickItem* field = window->activeFocusItem();
    // A multi-line field keeps Escape; a popup's field leaves Escape to the popup.
    if (!field || !field->inherits("QQuickTextInput") || insidePopup(field)) return false;
    // The text stays as typed; the next key goes to the content again.
    field->setFocus(false, Qt::OtherFocusReason);
    // Clearing the focus can leave a single-line field active. The root then takes the focus by
    // force, since the text gate would otherwise go on blocking the single keys.
    if (QQuickItem* still = window->activeFocusItem(); still && still->inherits("QQuickTextInput"))
        root->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

// An application filter sees the events of every object, so other types leave at once.
// Auto-repeated presses aren't filtered out, so a held arrow key keeps moving.
bool KeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // A press reaches the window before its items, so the shortcuts are decided there, once and
    // ahead of the focused item. Later deliveries to items serve only to leave a text field.
    if (!watched->isWindowType()) return leaveTextField(watched, *static_cast<const QKeyEvent*>(event));
    AppModel* model = model_.data();
    if (!model) return false;
    // The model lives on the main thread; a key from anywhere else is a broken invariant.
    if (QThread::currentThread() != model->thread()) qFatal("single keys handled off the main thread");
    const auto* keyEvent = static_cast<const QKeyEvent*>(event);
    const KeyPress key{keyEvent->key(), keyEvent->text(), keyEvent->modifiers()};
    // Returning true stops the event, so the focused item never receives a key that was handled
    // here.
    return KeyboardShortcuts::handleKeyDown(key, KeyboardShortcuts::currentGates(), *model);
}

}  // namespace quorvel
