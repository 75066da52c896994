#pragma once
// The single keys of culling and browsing: arrows, Return, Space, Escape, digits and letters
// without Ctrl, Alt or Meta. The decision is a pure function of the key and the model's state,
// so it can be checked without a window; the application-wide filter only gathers the gates.
#include <QObject>
#include <QPointer>

class QKeyEvent;
#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>
#include <string>

#include "appmodel/Workspace.hpp"
#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/ColorLabel.hpp"
#include "catalog/LibraryViewMode.hpp"
#include "catalog/PhotoFlag.hpp"

namespace quorvel {

class AppModel;

// A key press as the filter saw it: the Qt key code, the typed text and the modifiers.
struct KeyPress {
    int key = 0;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What keeps a single key from acting, in the order they are tested.
struct KeyGates {
    bool textFocus = false;    // a text input or text edit has the focus
    bool openPopup = false;    // a sheet, alert or menu of ours is open in the active window, or
                               // an open popup (a drop-down list) holds the keyboard
    bool modalWindow = false;  // a modal window runs
};

// The model state the keys read.
struct KeyContext {
    Workspace workspace = Workspace::library;
    LibraryViewMode viewMode = LibraryViewMode::grid;
    std::int64_t columnCount = 1;
    ActiveEditCanvasTool canvasTool = ActiveEditCanvasTool::none;
    bool zoomToFit = true;
    bool hasActive = false;
};

enum class KeyActionKind {
    pass,              // not ours: the event goes on
    consume,           // ours, but nothing to do
    moveActive,        // offset, extend
    toggleCanvasTool,  // tool (Return leaving crop)
    openActive,        // open the active photo in the editor
    toggleZoom,        // actual size when fitted, fit otherwise
    setViewMode,       // viewMode, workspace unchanged
    clearCanvasTool,   // canvas tool back to none
    setWorkspace,      // workspace
    showLibrary,       // workspace library and viewMode
    setFlag,           // flag
    setRating,         // rating
    setColorLabel,     // label
    cycleBeforeAfter,
    toggleClipping,
    editWithTool,      // workspace edit, then toggle tool
    adjustHealRadius,  // delta
};

struct KeyAction {
    KeyActionKind kind = KeyActionKind::pass;
    std::int64_t offset = 0;
    bool extend = false;
    ActiveEditCanvasTool tool = ActiveEditCanvasTool::none;
    LibraryViewMode viewMode = LibraryViewMode::grid;
    Workspace workspace = Workspace::library;
    PhotoFlag flag = PhotoFlag::none;
    int rating = 0;
    ColorLabel label = ColorLabel::none;
    double delta = 0.0;

    bool handled() const { return kind != KeyActionKind::pass; }
};

class KeyboardShortcuts {
public:
    // True when a gate or a held Ctrl, Alt or Meta leaves the key to normal dispatch.
    static bool blocked(const KeyPress& key, const KeyGates& gates);
    // What an ungated key does in the given state.
    static KeyAction decide(const KeyPress& key, const KeyContext& context);
    static KeyContext contextOf(const AppModel& model);
    // The command of the command table (views/controls/Commands.hpp) an action runs; nothing
    // for the ones that only pass or consume the key, and for the two that carry an amount
    // (moving the active photo, the heal radius), which call the model directly.
    static std::optional<std::string> commandOf(const KeyAction& action);
    static void apply(const KeyAction& action, AppModel& model);
    // The whole decision against the model; true when the key was handled.
    static bool handleKeyDown(const KeyPress& key, const KeyGates& gates, AppModel& model);
    // The gates as the application stands now: focus object, open popups, modal window.
    static KeyGates currentGates();
    // Installs the application-wide monitor once for the life of the process; later calls,
    // with this model or another, do nothing.
    static void install(AppModel& model);
    static bool installed();
};

// The application event filter behind the single keys. It holds the model weakly: once the
// model is gone every key passes. Key presses are decided where they reach a window, so a
// press delivered on through the focused item and its parents is decided only once.
//
// It also ends text editing on Escape: a press that a single-line field and every item above
// it left alone (it reaches the window's root item) takes the focus from the field, so the
// single keys work again; the text stays. Fields in popups and multi-line fields keep it.
class KeyMonitor : public QObject {
public:
    explicit KeyMonitor(AppModel& model, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool leaveTextField(QObject* watched, const QKeyEvent& key);

    QPointer<AppModel> model_;
};

}  // namespace quorvel
