/*
 * Works out the menu items' states and runs the commands behind them. refresh() gathers the
 * model's counts, the sidebar state and the text field focus into CommandInputs, has states() turn
 * them into a table, and publishes that table to QML when it differs from the last one. trigger()
 * checks the same stored table before run() hands the command to the command table, with hooks for
 * what needs the window, the focused field or the desktop. Key texts come from one shortcut table,
 * which also feeds the application-wide bindings.
 */
#include "views/shell/AppCommands.hpp"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include "appmodel/AppModel.hpp"
#include "views/controls/Commands.hpp"
#include "views/shell/DesktopServices.hpp"

namespace quorvel {
namespace {

// The key equivalents, in menu order; the first sequence of each is the one shown.
const std::vector<CommandShortcut>& shortcutTable() {
    // Built once, on first use. Each row needs at least one key sequence, because shortcutText()
    // takes the front one without checking.
    static const std::vector<CommandShortcut> table = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> rows = {
            {"importPhotos", {"Ctrl+Shift+I"}},
            {"export", {"Ctrl+Shift+E"}},
            {"newCollection", {"Ctrl+Shift+N"}},
            {"virtualCopy", {"Ctrl+'"}},
            {"settings", {"Ctrl+,"}},
            {"quit", {"Ctrl+Q"}},
            {"undo", {"Ctrl+Z"}},
            {"redo", {"Ctrl+Shift+Z"}},
            {"copySettings", {"Ctrl+Shift+C"}},
            {"pasteSettings", {"Ctrl+Shift+V"}},
            {"syncSettings", {"Ctrl+Shift+S"}},
            {"selectAll", {"Ctrl+A"}},
            {"selectNone", {"Ctrl+D"}},
            {"inspector", {"Ctrl+I"}},
            {"zoomFit", {"Ctrl+0"}},
            {"zoom100", {"Ctrl+1"}},
            {"zoomIn", {"Ctrl+=", "Ctrl++"}},
            {"zoomOut", {"Ctrl+-"}},
            {"autoFilm", {"Ctrl+Shift+U"}},
            {"resetEdits", {"Ctrl+Shift+R"}},
            {"autoSync", {"Ctrl+Shift+A"}},
            {"reveal", {"Ctrl+R"}},
            {"remove", {"Ctrl+Backspace", "Ctrl+Delete"}},
        };
        std::vector<CommandShortcut> out;
        for (const auto& [command, keys] : rows) {
            CommandShortcut shortcut{QString::fromLatin1(command), {}};
            for (const char* key : keys) shortcut.sequences.emplace_back(QString::fromLatin1(key));
            out.push_back(std::move(shortcut));
        }
        return out;
    }();
    return table;
}

// The text field's own keys, shown in the Edit menu; the field handles them itself.
QString textFieldKey(const QString& command) {
    // These keys stay out of shortcutTable() on purpose of display only: a binding there would be
    // application-wide and compete with the field for the key.
    if (command == QLatin1String("cut")) return QStringLiteral("Ctrl+X");
    if (command == QLatin1String("copy")) return QStringLiteral("Ctrl+C");
    if (command == QLatin1String("paste")) return QStringLiteral("Ctrl+V");
    return {};
}

// Matched by class name, which also covers derived types such as the TextField and TextArea
// controls. Null gives false.
bool isTextField(const QObject* object) {
    return object && (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"));
}

// Inside an open popup (a menu of ours): the focus there leaves the text field's turn alone.
bool isInPopup(const QObject* object) {
    // Climbs the chain of visual parents. A null focus, or one that is not a QQuickItem, never
    // enters the loop and counts as outside a popup.
    for (auto* item = qobject_cast<const QQuickItem*>(object); item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem")) return true;
    }
    return false;
}

}  // namespace

AppCommands::AppCommands(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::targetCountChanged,
                    &AppModel::hasActivePhotoChanged, &AppModel::canUndoChanged, &AppModel::canRedoChanged},
                   parent) {
    // Without a QGuiApplication there is no focus to follow, and textField_ stays null.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusObjectChanged, this, &AppCommands::focusMoved);
        // The signal reports only later moves, so the focus that already exists is read once here.
        focusMoved(QGuiApplication::focusObject());
    }
    refresh();
}

AppCommands::~AppCommands() = default;

void AppCommands::setRootState(QObject* state) {
    if (state == rootState_) return;
    // Drops the link to the previous root state, which could otherwise go on causing refreshes
    // after being replaced.
    disconnect(rootConnection_);
    rootState_ = state;
    // The state is a plain QObject, so the signal is looked up by name first; connecting to a
    // missing one would fail with a warning. Without the signal, the sidebar title catches up only
    // at the next refresh() from another cause.
    if (state && state->metaObject()->indexOfSignal("sidebarVisibleChanged()") >= 0) {
        rootConnection_ = connect(state, SIGNAL(sidebarVisibleChanged()), this, SLOT(refresh()));
    }
    emit rootStateChanged();
    refresh();
}

bool AppCommands::sidebarVisible() const {
    // With no root state, or after it has been destroyed and the QPointer is null, the sidebar
    // counts as visible.
    return rootState_ ? rootState_->property("sidebarVisible").toBool() : true;
}

QObject* AppCommands::textField() const { return textField_; }

void AppCommands::focusMoved(QObject* focus) {
    // Opening a menu from a text field moves the focus into a popup, and textField_ is kept so
    // that Cut, Copy and Paste still have their target. Moving to a photo grid, or to no object,
    // clears it. The text field test comes first, so a field inside a popup becomes the new
    // target.
    if (isTextField(focus)) {
        textField_ = focus;
    } else if (!isInPopup(focus)) {
        textField_ = nullptr;
    }
    refresh();
}

void AppCommands::refresh() {
    // Without a model the inputs keep their defaults apart from the sidebar state. The titles stay
    // available, and the loop below disables every item.
    const CommandInputs inputs = appModel() ? inputsOf(*appModel(), sidebarVisible(), textField() != nullptr)
                                            : CommandInputs{.sidebarVisible = sidebarVisible()};
    auto next = states(inputs);
    if (!appModel()) {
        for (auto& [id, state] : next) state.enabled = false;
    }
    // Most signals change nothing visible, and stopping here spares QML a rebuild of its bindings.
    // states_ and items_ are both replaced before itemsChanged(), so a handler that calls
    // trigger() meets the state it was just told about.
    if (next == states_) return;
    states_ = std::move(next);
    QVariantMap map;
    for (const auto& [id, state] : states_) {
        map.insert(id, QVariantMap{{QStringLiteral("title"), state.title},
                                   {QStringLiteral("enabled"), state.enabled},
                                   {QStringLiteral("checked"), state.checked},
                                   {QStringLiteral("shortcut"), state.shortcut}});
    }
    items_ = std::move(map);
    emit itemsChanged();
}

// Copies what matters into a plain struct, so states() can be worked out from chosen values
// without a model.
CommandInputs AppCommands::inputsOf(AppModel& model, bool sidebarVisible, bool textFieldFocused) {
    return {
        .targetCount = model.targetCount(),
        .visibleCount = model.visibleCount(),
        .hasActivePhoto = model.hasActivePhoto(),
        .canUndo = model.canUndo(),
        .canRedo = model.canRedo(),
        .editing = model.workspace() == Workspace::edit,
        .hasClipboard = model.clipboard().has_value(),
        .cullRunning = model.cullProgress().has_value(),
        .showInspector = model.showInspector(),
        .autoSync = model.autoSync(),
        .sidebarVisible = sidebarVisible,
        .textFieldFocused = textFieldFocused,
    };
}

std::map<QString, CommandState> AppCommands::states(const CommandInputs& in) {
    std::map<QString, CommandState> out;
    // Every item starts unchecked. The key text comes from the shortcut table first and from the
    // text field's keys second: "export" gets "Ctrl+Shift+E" from the former, "cut" gets "Ctrl+X"
    // from the latter, and "grid" has neither and stays empty.
    const auto add = [&out](const char* id, QString title, bool enabled) {
        const QString key = QString::fromLatin1(id);
        QString keys = shortcutText(key);
        if (keys.isEmpty()) keys = textFieldKey(key);
        out[key] = CommandState{std::move(title), enabled, false, std::move(keys)};
    };
    // Two separate conditions: `targets` is for items that need at least one target photo,
    // `active` for those that need the active photo. One can hold without the other as far as this
    // table is concerned.
    const bool targets = in.targetCount > 0;
    const bool active = in.hasActivePhoto;

    // File
    add("importPhotos", QStringLiteral("Import Photos…"), true);
    add("export", QStringLiteral("Export…"), targets);
    add("newCollection", QStringLiteral("New Collection from Selection"), true);
    add("virtualCopy", QStringLiteral("Create Virtual Copy"), active);
    add("settings", QStringLiteral("Settings…"), true);
    add("quit", QStringLiteral("Quit"), true);
    // Edit
    add("undo", QStringLiteral("Undo"), in.canUndo);
    add("redo", QStringLiteral("Redo"), in.canRedo);
    add("cut", QStringLiteral("Cut"), in.textFieldFocused);
    add("copy", QStringLiteral("Copy"), in.textFieldFocused);
    add("paste", QStringLiteral("Paste"), in.textFieldFocused);
    add("copySettings", QStringLiteral("Copy Settings…"), active);
    add("pasteSettings", QStringLiteral("Paste Settings"), in.hasClipboard);
    // One target is not enough here: a count of 1 leaves the item disabled, 2 enables it.
    add("syncSettings", QStringLiteral("Sync Settings…"), in.targetCount >= 2);
    add("selectAll", QStringLiteral("Select All Photos"), true);
    add("selectNone", QStringLiteral("Select None"), true);
    // View
    add("sidebar", in.sidebarVisible ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"), true);
    add("inspector", in.showInspector ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector"), true);
    add("grid", QStringLiteral("Library Grid (G)"), true);
    add("loupe", QStringLiteral("Loupe View (L)"), true);
    add("compare", QStringLiteral("Compare 2-Up (C)"), true);
    add("survey", QStringLiteral("Survey View (N)"), true);
    add("edit", QStringLiteral("Edit (E)"), active);
    add("zoomFit", QStringLiteral("Zoom to Fit"), in.editing);
    add("zoom100", QStringLiteral("Zoom to 100%"), in.editing);
    add("zoomIn", QStringLiteral("Zoom In"), in.editing);
    add("zoomOut", QStringLiteral("Zoom Out"), in.editing);
    add("beforeAfter", QStringLiteral("Cycle Before / After (\\)"), in.editing);
    add("clipping", QStringLiteral("Toggle Clipping Warnings (J)"), in.editing);
    // Photo
    add("rating", QStringLiteral("Rating"), targets);
    add("flag", QStringLiteral("Flag"), targets);
    add("colorLabel", QStringLiteral("Color Label"), targets);
    add("editTools", QStringLiteral("Edit Tools"), active);
    // Needs photos in view and no cull in progress: 12 visible photos enable it, but the same 12
    // during a running cull do not.
    add("aiCull", QStringLiteral("AI Cull"), in.visibleCount > 0 && !in.cullRunning);
    add("autoFilm", QStringLiteral("Auto Film"), targets);
    add("resetEdits", QStringLiteral("Reset Edits"), targets);
    add("autoSync", QStringLiteral("Auto Sync"), true);
    // Has to follow its add(), which writes a fresh state with `checked` false.
    out[QStringLiteral("autoSync")].checked = in.autoSync;
    add("snapshot", QStringLiteral("Create Snapshot"), active);
    add("filmLink", QStringLiteral("Copy Film Card Link"), active);
    add("reveal", QStringLiteral("Show Original in File Manager"), active);
    add("remove", QStringLiteral("Remove from Library…"), targets);
    // The submenus' items follow their submenu.
    for (int rating = 0; rating <= 5; ++rating) {
        // Makes the ids "rating0" to "rating5". The temporary string behind qPrintable lives until
        // the call ends, and add() copies the id into its own key, so no pointer to it remains.
        add(qPrintable(QStringLiteral("rating%1").arg(rating)), ratingTitle(rating), targets);
    }
    add("pick", QStringLiteral("Pick (P)"), targets);
    add("reject", QStringLiteral("Reject (X)"), targets);
    add("unflag", QStringLiteral("Unflag (U)"), targets);
    add("labelNone", QStringLiteral("None"), targets);
    add("labelRed", QStringLiteral("Red (6)"), targets);
    add("labelYellow", QStringLiteral("Yellow (7)"), targets);
    add("labelGreen", QStringLiteral("Green (8)"), targets);
    add("labelBlue", QStringLiteral("Blue (9)"), targets);
    add("labelPurple", QStringLiteral("Purple"), targets);
    add("crop", QStringLiteral("Crop (R)"), active);
    add("masks", QStringLiteral("Local Masks (M)"), active);
    add("heal", QStringLiteral("Heal Brush (H)"), active);
    return out;
}

const std::vector<CommandShortcut>& AppCommands::shortcuts() { return shortcutTable(); }

// Passes on every sequence, not just the shown one: zoomIn yields both "Ctrl+=" and "Ctrl++", so
// either key works.
QVariantList AppCommands::shortcutBindings() const {
    QVariantList list;
    for (const CommandShortcut& shortcut : shortcuts()) {
        QStringList sequences;
        for (const QKeySequence& sequence : shortcut.sequences) sequences << sequence.toString(QKeySequence::PortableText);
        list << QVariantMap{{QStringLiteral("command"), shortcut.command}, {QStringLiteral("sequences"), sequences}};
    }
    return list;
}

QString AppCommands::shortcutText(const QKeySequence& sequence) {
    // The portable form is not translated and can be parsed back into the same sequence, which
    // suits both display and bindings.
    return sequence.toString(QKeySequence::PortableText);
}

// Gives the first sequence only, so "remove" yields "Ctrl+Backspace". Cut, Copy and Paste give an
// empty text here, as only states() adds their keys.
QString AppCommands::shortcutText(const QString& command) {
    for (const CommandShortcut& shortcut : shortcuts()) {
        if (shortcut.command == command) return shortcutText(shortcut.sequences.front());
    }
    return {};
}

// Judges by the table from the last refresh(), not by a new look at the model, so whatever affects
// an item must cause a refresh. An unknown id, a disabled item or an absent model gives false;
// true means that run() was called.
bool AppCommands::trigger(const QString& command) {
    const auto found = states_.find(command);
    if (!appModel() || found == states_.end() || !found->second.enabled) return false;
    run(command, *appModel());
    return true;
}

void AppCommands::run(const QString& command, AppModel& model) {
    CommandContext context = CommandContext::of(model);
    // The hooks cover what the model alone cannot do. They capture `this` and are set on a context
    // local to this call. Designated initializers must keep the order in which the hook members
    // are declared.
    context.hooks = {
        .showSettings = [this] { emit settingsRequested(); },
        .quit = [this] { emit quitRequested(); },
        .toggleSidebar =
            [this] {
                // Only the property is written; its change signal, where the state has one, brings
                // refresh() and the new title.
                if (rootState_) rootState_->setProperty("sidebarVisible", !sidebarVisible());
            },
        .textField =
            [this](const char* method) {
                // Calls the field's own method by name and reports whether a field was there to
                // receive it, not whether the method succeeded.
                QObject* field = textField();
                if (field) QMetaObject::invokeMethod(field, method);
                return field != nullptr;
            },
        .copyFilmCardLink =
            [this] {
                // of() accepts a null engine and returns null when no services are installed, so
                // the hook then does nothing.
                if (DesktopServices* desktop = DesktopServices::of(qmlEngine(this))) desktop->copyFilmCardLink();
            },
        .revealOriginal =
            [this](const Uuid& id) {
                if (DesktopServices* desktop = DesktopServices::of(qmlEngine(this)))
                    desktop->revealPhotos({QString::fromStdString(id.text())});
            },
    };
    // A submenu's own name runs nothing.
    runCommand(command.toStdString(), context);
}

const std::vector<QString>& AppCommands::submenus() {
    // These names must match the ids that states() adds for the submenus.
    static const std::vector<QString> names = {QStringLiteral("rating"), QStringLiteral("flag"),
                                               QStringLiteral("colorLabel"), QStringLiteral("editTools")};
    return names;
}

// The namespace qualifier is needed: a bare zoomOutScale would find this member and call itself
// forever.
std::optional<double> AppCommands::zoomOutScale(double scale, bool fit) { return quorvel::zoomOutScale(scale, fit); }

// Goes straight to the command table, without trigger()'s enabled check and without the hooks that
// run() sets.
void AppCommands::zoomOut(AppModel& model) {
    CommandContext context = CommandContext::of(model);
    runCommand("zoomOut", context);
}

QString AppCommands::ratingTitle(int rating) {
    if (rating <= 0) return QStringLiteral("No Rating (0)");
    // Repeats the star `rating` times, so 3 gives "★★★ (3)". Zero and below have returned already.
    return QString(rating, QChar(0x2605)) + QStringLiteral(" (%1)").arg(rating);
}

}  // namespace quorvel
