#pragma once
// The menu bar's commands: every item's title, enabled state and key text, worked out from the
// model's cached counts; the action each item runs is the command table's of the same name. The menus and the application-wide
// Ctrl shortcuts both go through `trigger`, so a disabled item's key does nothing as well.
//
//   AppCommands { model: Env.model; rootState: rootView.view }   // in the main window
//   commands.items["export"].title   // "Export…"
//   commands.trigger("export")       // raises showExport
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;

// What the titles and disabled states depend on; all of it cached by the model or the views.
struct CommandInputs {
    int targetCount = 0;
    int visibleCount = 0;
    bool hasActivePhoto = false;
    bool canUndo = false;
    bool canRedo = false;
    bool editing = false;
    bool hasClipboard = false;
    bool cullRunning = false;
    bool showInspector = true;
    bool autoSync = false;
    bool sidebarVisible = true;
    bool textFieldFocused = false;
};

struct CommandState {
    QString title;
    bool enabled = true;
    bool checked = false;  // the Auto Sync toggle only
    QString shortcut;      // the key text shown beside the title; empty without a key
    bool operator==(const CommandState&) const = default;
};

// One application-wide binding: the command and its key sequences (the first one is shown).
struct CommandShortcut {
    QString command;
    std::vector<QKeySequence> sequences;
};

class AppCommands : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    // The root view's state, whose `sidebarVisible` Hide/Show Sidebar flips.
    Q_PROPERTY(QObject* rootState READ rootState WRITE setRootState NOTIFY rootStateChanged)
    // id → { title, enabled, checked, shortcut } for every item and submenu.
    Q_PROPERTY(QVariantMap items READ items NOTIFY itemsChanged)
    // [{ command, sequences: [portable key texts] }] for the application-wide shortcuts.
    Q_PROPERTY(QVariantList shortcutBindings READ shortcutBindings CONSTANT)

public:
    explicit AppCommands(QObject* parent = nullptr);
    ~AppCommands() override;

    QObject* rootState() const { return rootState_; }
    void setRootState(QObject* state);
    QVariantMap items() const { return items_; }
    QVariantList shortcutBindings() const;

    // Runs the item's action when the item is enabled now; false when it did nothing.
    Q_INVOKABLE bool trigger(const QString& command);
    // The item's key text ("Ctrl+Shift+E"); empty for an item without a key.
    Q_INVOKABLE static QString shortcutText(const QString& command);

    // Every item's state in one table.
    static std::map<QString, CommandState> states(const CommandInputs& inputs);
    static CommandInputs inputsOf(AppModel& model, bool sidebarVisible, bool textFieldFocused);
    // The application-wide Ctrl shortcuts, in menu order.
    static const std::vector<CommandShortcut>& shortcuts();
    // A key the Linux way: "Ctrl+Shift+E", "Ctrl+'", "Ctrl+Backspace".
    static QString shortcutText(const QKeySequence& sequence);

    // The submenus among the items: they have a title and an enabled state but run nothing.
    // Every other item is a command of the command table (views/controls/Commands.hpp).
    static const std::vector<QString>& submenus();

    // The command table's zoom-out step (zoomOutScale in Commands.hpp).
    static std::optional<double> zoomOutScale(double scale, bool fit);
    // Zooms the editor out one level, or fits the image below 1.05.
    static void zoomOut(AppModel& model);
    // The Rating submenu's titles: "No Rating (0)", "★ (1)" … "★★★★★ (5)".
    static QString ratingTitle(int rating);

signals:
    void rootStateChanged();
    void itemsChanged();
    void settingsRequested();
    void quitRequested();

private slots:
    // A slot: the root state's signal is connected by name.
    void refresh() override;

private:
    bool sidebarVisible() const;
    // The text field the Cut, Copy, Paste and Select All items act on: the focused one, kept
    // while a menu of ours has the focus.
    QObject* textField() const;
    void focusMoved(QObject* focus);
    void run(const QString& command, AppModel& model);

    QPointer<QObject> rootState_;
    QPointer<QObject> textField_;
    QMetaObject::Connection rootConnection_;
    QVariantMap items_;
    std::map<QString, CommandState> states_;
};

}  // namespace quorvel
