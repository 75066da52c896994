/*
 * Turns the model's state into what the toolbar shows, and a click into a command. refresh() takes
 * a snapshot with inputsOf(), lets textsFor() derive the titles and enabled states, and publishes
 * them as a map for QML when they differ from the last ones. trigger() goes the same way afresh to
 * test the item's rule, then rewrites the item's name where the state calls for it and hands it to
 * runCommand(). Because both paths share textsFor(), a button and its click follow one set of
 * rules.
 */
#include "views/shell/MainToolbarState.hpp"

#include <QQmlEngine>

#include <algorithm>
#include <string>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "views/controls/Commands.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/DesktopServices.hpp"

namespace quorvel {
namespace {

// A help text naming its menu key: "Export selected photos (Ctrl+Shift+E)".
QString withKey(const char* help, const char* command) {
    // The brackets are added whatever the lookup returns, so pass only commands that have a key.
    return QString::fromUtf8(help) + QStringLiteral(" (") + AppCommands::shortcutText(QString::fromLatin1(command)) +
           QStringLiteral(")");
}

}  // namespace

MainToolbarState::MainToolbarState(QObject* parent)
    : ModelWatcher(
          {&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::targetCountChanged,
           &AppModel::selectedCountChanged, &AppModel::hasActivePhotoChanged, &AppModel::thumbnailsPendingChanged},
          parent) {
    // Without a model this publishes the texts of default inputs, so QML bindings find every key
    // from the start.
    refresh();
}

void MainToolbarState::attached(AppModel& model) {
    // The busy flag is signalled by the edit session state and not by the model, so it cannot
    // stand in the constructor's signal list and is connected once there is a model.
    keep(connect(model.editState(), &EditSessionState::aiBusyChanged, this, &MainToolbarState::refresh));
}

ToolbarInputs MainToolbarState::inputsOf(AppModel& model) {
    ToolbarInputs in;
    in.editing = model.workspace() == Workspace::edit;
    in.targetCount = model.targetCount();
    in.selectedCount = model.selectedCount();
    in.visibleCount = model.visibleCount();
    if (const auto& progress = model.cullProgress()) in.cullProgress = std::make_pair(progress->done, progress->total);
    in.hasClipboard = model.clipboard().has_value();
    if (model.hasActivePhoto()) {
        // hasActivePhoto() is tested before activeID() is dereferenced. The catalog may still find
        // no such photo; activePhoto then stays empty, and every item that needs an active photo
        // is disabled.
        if (const auto photo = model.catalog().photo(*model.activeID())) {
            in.activePhoto = ToolbarPhoto{QString::fromStdString(photo->filename),
                                          QString::fromStdString(photo->info.exposureSummary()),
                                          QString::fromStdString(photo->copyName.value_or(std::string()))};
        }
    }
    in.showInspector = model.showInspector();
    in.aiBusy = model.editState()->aiBusy();
    in.thumbnailsPending = model.thumbnailsPending();
    return in;
}

// AI work wins over pending previews: (true, 5) gives the intelligence text, (false, 5) gives
// "Updating 5 previews", and (false, 0) hides the spinner.
std::pair<bool, QString> MainToolbarState::spinner(bool aiBusy, int pending) {
    if (aiBusy) return {true, QStringLiteral("On-device intelligence is working")};
    if (pending < 1) return {false, QString()};
    return {true, QStringLiteral("Updating %1 previews").arg(pending)};
}

// Depends on the inputs alone, apart from the menu keys that withKey() looks up. Fields left unset
// keep their defaults, so the photo texts are empty when no photo is active.
ToolbarTexts MainToolbarState::textsFor(const ToolbarInputs& in) {
    ToolbarTexts t;
    const bool active = in.activePhoto.has_value();
    t.importIconOnly = in.editing;
    t.importHelp = withKey("Import photos from a folder", "importPhotos");
    if (!in.editing) t.importHelp += QStringLiteral(". Cards and cameras appear in the sidebar.");
    t.workspaceHelp = QStringLiteral("Library (G) · Edit (E)");

    t.photoTitleShown = in.editing && active;
    // The photo's texts are filled in the library too; photoTitleShown alone says whether the
    // title is to be seen.
    if (active) {
        t.photoFilename = in.activePhoto->filename;
        t.photoSummary = in.activePhoto->exposureSummary;
        if (!in.activePhoto->copyName.isEmpty()) t.photoCopyName = QLatin1Char('[') + in.activePhoto->copyName + QLatin1Char(']');
    }

    std::tie(t.spinnerShown, t.spinnerHelp) = spinner(in.aiBusy, in.thumbnailsPending);

    // A running cull takes the title whatever is selected: 3 of 40 done reads "Culling 3/40".
    if (in.cullProgress) {
        t.aiCullTitle = QStringLiteral("Culling %1/%2").arg(in.cullProgress->first).arg(in.cullProgress->second);
    } else if (in.selectedCount < 2) {
        // One selected photo counts as no selection. With 1 selected and 120 visible the title is
        // "AI Cull" and the help says "Analyze all 120 visible"; with 2 selected they become "AI
        // Cull 2" and "Analyze 2 selected".
        t.aiCullTitle = QStringLiteral("AI Cull");
    } else {
        t.aiCullTitle = QStringLiteral("AI Cull %1").arg(in.selectedCount);
    }
    // A running cull keeps the button enabled even when no photo is visible; otherwise trigger()
    // would refuse the click that cancels it.
    t.aiCullEnabled = in.visibleCount > 0 || in.cullProgress.has_value();
    const QString cullTail = QStringLiteral(" photos on-device: marks top Picks and rejects blurry or eyes-closed shots");
    t.aiCullHelp = in.selectedCount < 2 ? QStringLiteral("Analyze all %1 visible").arg(in.visibleCount) + cullTail
                                        : QStringLiteral("Analyze %1 selected").arg(in.selectedCount) + cullTail;
    t.syncEnabled = in.targetCount >= 2;
    t.syncHelp = withKey("Sync edits across selected photos", "syncSettings");

    t.autoFilmEnabled = active;
    t.autoFilmHelp = withKey("Choose film automatically", "autoFilm");
    t.settingsHelp = QStringLiteral("Copy, paste, sync, reset, snapshots, and virtual copies");
    t.copySettingsEnabled = active;
    t.pasteSettingsEnabled = in.hasClipboard;
    // The same rule as syncEnabled, which is the one trigger() tests for "syncSettings". Change
    // both together, or the menu entry and its click will disagree.
    t.syncSettingsEnabled = in.targetCount >= 2;
    t.snapshotEnabled = active;
    t.virtualCopyEnabled = active;
    t.filmLinkEnabled = active;
    t.resetEditsEnabled = active;

    // The count appears from two photos on: 0 and 1 targets both read "Export", the first
    // disabled, and 3 reads "Export 3".
    t.exportTitle = in.targetCount < 2 ? QStringLiteral("Export") : QStringLiteral("Export %1").arg(in.targetCount);
    t.exportEnabled = in.targetCount > 0;
    t.exportHelp = withKey("Export selected photos", "export");
    t.inspectorLabel = in.showInspector ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
    t.inspectorHelp = withKey(in.showInspector ? "Hide Inspector" : "Show Inspector", "inspector");
    return t;
}

void MainToolbarState::refresh() {
    ToolbarTexts next = appModel() ? textsFor(inputsOf(*appModel())) : textsFor({});
    // The map is empty only before the first refresh, which must fill it whatever the comparison
    // says. After that equal texts stop here, so a model signal that alters nothing shown does not
    // make QML evaluate its bindings again.
    if (!map_.isEmpty() && next == texts_) return;
    texts_ = std::move(next);
    const ToolbarTexts& t = texts_;
    // A new field of ToolbarTexts joins the comparison by itself, but QML sees it only once it has
    // an entry here.
    map_ = QVariantMap{
        {QStringLiteral("importIconOnly"), t.importIconOnly},
        {QStringLiteral("importHelp"), t.importHelp},
        {QStringLiteral("workspaceHelp"), t.workspaceHelp},
        {QStringLiteral("photoTitleShown"), t.photoTitleShown},
        {QStringLiteral("photoFilename"), t.photoFilename},
        {QStringLiteral("photoSummary"), t.photoSummary},
        {QStringLiteral("photoCopyName"), t.photoCopyName},
        {QStringLiteral("spinnerShown"), t.spinnerShown},
        {QStringLiteral("spinnerHelp"), t.spinnerHelp},
        {QStringLiteral("aiCullTitle"), t.aiCullTitle},
        {QStringLiteral("aiCullEnabled"), t.aiCullEnabled},
        {QStringLiteral("aiCullHelp"), t.aiCullHelp},
        {QStringLiteral("syncEnabled"), t.syncEnabled},
        {QStringLiteral("syncHelp"), t.syncHelp},
        {QStringLiteral("autoFilmEnabled"), t.autoFilmEnabled},
        {QStringLiteral("autoFilmHelp"), t.autoFilmHelp},
        {QStringLiteral("settingsHelp"), t.settingsHelp},
        {QStringLiteral("copySettingsEnabled"), t.copySettingsEnabled},
        {QStringLiteral("pasteSettingsEnabled"), t.pasteSettingsEnabled},
        {QStringLiteral("syncSettingsEnabled"), t.syncSettingsEnabled},
        {QStringLiteral("snapshotEnabled"), t.snapshotEnabled},
        {QStringLiteral("virtualCopyEnabled"), t.virtualCopyEnabled},
        {QStringLiteral("filmLinkEnabled"), t.filmLinkEnabled},
        {QStringLiteral("resetEditsEnabled"), t.resetEditsEnabled},
        {QStringLiteral("exportTitle"), t.exportTitle},
        {QStringLiteral("exportEnabled"), t.exportEnabled},
        {QStringLiteral("exportHelp"), t.exportHelp},
        {QStringLiteral("inspectorHelp"), t.inspectorHelp},
        {QStringLiteral("inspectorLabel"), t.inspectorLabel},
    };
    // Emitted after both texts_ and map_ are replaced, so a slot that reads either one gets the
    // new state.
    emit textsChanged();
}

bool MainToolbarState::trigger(const QString& item, int index) {
    if (!appModel()) return false;
    AppModel& model = *appModel();
    // Decided on the model as it is now, not on the texts last shown: a cull that ended just
    // before the click is not "cancelled", it is started again only when the button allows.
    const ToolbarTexts now = textsFor(inputsOf(model));
    // Each button's own enabled rule; the action is the command table's.
    static const std::pair<const char*, bool ToolbarTexts::*> kGated[] = {
        {"aiCull", &ToolbarTexts::aiCullEnabled},
        {"syncSettings", &ToolbarTexts::syncEnabled},
        {"autoFilm", &ToolbarTexts::autoFilmEnabled},
        {"export", &ToolbarTexts::exportEnabled},
        {"copySettings", &ToolbarTexts::copySettingsEnabled},
        {"snapshot", &ToolbarTexts::snapshotEnabled},
        {"virtualCopy", &ToolbarTexts::virtualCopyEnabled},
        {"filmLink", &ToolbarTexts::filmLinkEnabled},
        {"resetEdits", &ToolbarTexts::resetEditsEnabled},
    };
    std::string command = item.toStdString();
    // Tested on the item's name before it is rewritten below, so "aiCull" is gated even when it is
    // about to become "cancelAICull". Names without an entry, such as "inspector", pass on.
    for (const auto& [name, enabled] : kGated)
        if (command == name && !(now.*enabled)) return false;
    if (command == "workspace") {
        // The index counts for "workspace" alone: 0 is the library, 1 the editor, and another
        // value runs nothing.
        if (index != 0 && index != 1) return false;
        command = index == 0 ? "library" : "edit";
    } else if (command == "aiCull" && model.cullProgress()) {
        // The same button starts and cancels, so the model's progress at the click picks the
        // command.
        command = "cancelAICull";
    } else if (command == "pasteSettings" && !model.clipboard()) {
        return false;
    } else if (command == "filmLink" && !DesktopServices::of(qmlEngine(this))) {
        return false;
    }
    static const std::string_view kButtons[] = {"importPhotos", "library",      "edit",          "aiCull",
                                                "cancelAICull", "syncSettings", "autoFilm",      "export",
                                                "inspector",    "copySettings", "pasteSettings", "snapshot",
                                                "virtualCopy",  "filmLink",     "resetEdits"};
    // Limits QML to the toolbar's own commands, whatever else the command table holds. The test
    // comes after the rewriting, so the list needs "library", "edit" and "cancelAICull" but not
    // "workspace".
    if (std::find(std::begin(kButtons), std::end(kButtons), command) == std::end(kButtons)) return false;
    CommandContext context = CommandContext::of(model);
    // The hook looks the services up again when it runs instead of keeping the pointer tested
    // above.
    context.hooks.copyFilmCardLink = [this] {
        if (DesktopServices* desktop = DesktopServices::of(qmlEngine(this))) desktop->copyFilmCardLink();
    };
    return runCommand(command, context);
}

}  // namespace quorvel
