#include "views/shell/MainToolbarState.hpp"

#include <QDateTime>
#include <QQmlEngine>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/style/ModelFlag.hpp"

namespace quorvel {
namespace {

// A help text naming its menu key: "Export selected photos (Ctrl+Shift+E)".
QString withKey(const char* help, const char* command) {
    return QString::fromUtf8(help) + QStringLiteral(" (") + AppCommands::shortcutText(QString::fromLatin1(command)) +
           QStringLiteral(")");
}

}  // namespace

MainToolbarState::MainToolbarState(QObject* parent)
    : ModelWatcher(
          {&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::targetCountChanged,
           &AppModel::selectedCountChanged, &AppModel::hasActivePhotoChanged, &AppModel::thumbnailsPendingChanged},
          parent) {
    refresh();
}

void MainToolbarState::attached(AppModel& model) {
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

std::pair<bool, QString> MainToolbarState::spinner(bool aiBusy, int pending) {
    if (aiBusy) return {true, QStringLiteral("On-device intelligence is working")};
    if (pending < 1) return {false, QString()};
    return {true, QStringLiteral("Updating %1 previews").arg(pending)};
}

ToolbarTexts MainToolbarState::textsFor(const ToolbarInputs& in) {
    ToolbarTexts t;
    const bool active = in.activePhoto.has_value();
    t.importIconOnly = in.editing;
    t.importHelp = withKey("Import photos from a folder", "importPhotos");
    if (!in.editing) t.importHelp += QStringLiteral(". Cards and cameras appear in the sidebar.");
    t.workspaceHelp = QStringLiteral("Library (G) · Edit (E)");

    t.photoTitleShown = in.editing && active;
    if (active) {
        t.photoFilename = in.activePhoto->filename;
        t.photoSummary = in.activePhoto->exposureSummary;
        if (!in.activePhoto->copyName.isEmpty()) t.photoCopyName = QLatin1Char('[') + in.activePhoto->copyName + QLatin1Char(']');
    }

    std::tie(t.spinnerShown, t.spinnerHelp) = spinner(in.aiBusy, in.thumbnailsPending);

    if (in.cullProgress) {
        t.aiCullTitle = QStringLiteral("Culling %1/%2").arg(in.cullProgress->first).arg(in.cullProgress->second);
    } else if (in.selectedCount < 2) {
        t.aiCullTitle = QStringLiteral("AI Cull");
    } else {
        t.aiCullTitle = QStringLiteral("AI Cull %1").arg(in.selectedCount);
    }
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
    t.syncSettingsEnabled = in.targetCount >= 2;
    t.snapshotEnabled = active;
    t.virtualCopyEnabled = active;
    t.filmLinkEnabled = active;
    t.resetEditsEnabled = active;

    t.exportTitle = in.targetCount < 2 ? QStringLiteral("Export") : QStringLiteral("Export %1").arg(in.targetCount);
    t.exportEnabled = in.targetCount > 0;
    t.exportHelp = withKey("Export selected photos", "export");
    t.inspectorLabel = in.showInspector ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
    t.inspectorHelp = withKey(in.showInspector ? "Hide Inspector" : "Show Inspector", "inspector");
    return t;
}

void MainToolbarState::refresh() {
    ToolbarTexts next = appModel() ? textsFor(inputsOf(*appModel())) : textsFor({});
    if (!map_.isEmpty() && next == texts_) return;
    texts_ = std::move(next);
    const ToolbarTexts& t = texts_;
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
    emit textsChanged();
}

bool MainToolbarState::trigger(const QString& item, int index) {
    if (!appModel()) return false;
    AppModel& model = *appModel();
    // Decided on the model as it is now, not on the texts last shown: a cull that ended just
    // before the click is not "cancelled", it is started again only when the button allows.
    const ToolbarTexts now = textsFor(inputsOf(model));
    const auto is = [&item](const char* name) { return item == QLatin1String(name); };
    if (is("import")) {
        model.chooseImportFiles();
    } else if (is("workspace")) {
        if (index != 0 && index != 1) return false;
        model.setWorkspace(index == 0 ? Workspace::library : Workspace::edit);
    } else if (is("aiCull")) {
        if (!now.aiCullEnabled) return false;
        if (model.cullProgress()) {
            model.cancelAICull();
        } else {
            model.startAICull(std::nullopt);
        }
    } else if (is("sync") || is("syncSettings")) {
        if (!now.syncEnabled) return false;
        setModelFlag(model, "showSync");
    } else if (is("autoFilm")) {
        if (!now.autoFilmEnabled) return false;
        model.autoChooseFilms(model.targetIDs());
    } else if (is("export")) {
        if (!now.exportEnabled) return false;
        setModelFlag(model, "showExport");
    } else if (is("inspector")) {
        model.setShowInspector(!model.showInspector());
    } else if (is("copySettings")) {
        if (!now.copySettingsEnabled) return false;
        setModelFlag(model, "showCopySettings");
    } else if (is("pasteSettings")) {
        const auto clipboard = model.clipboard();
        if (!clipboard) return false;
        model.pasteSettings(*clipboard, model.targetIDs());
    } else if (is("snapshot")) {
        if (!now.snapshotEnabled) return false;
        model.saveSnapshot(snapshotName(QDateTime::currentDateTime()).toStdString());
    } else if (is("virtualCopy")) {
        if (!now.virtualCopyEnabled) return false;
        model.createVirtualCopy();
    } else if (is("filmLink")) {
        if (!now.filmLinkEnabled) return false;
        DesktopServices* desktop = DesktopServices::of(qmlEngine(this));
        if (!desktop) return false;
        desktop->copyFilmCardLink();
    } else if (is("resetEdits")) {
        if (!now.resetEditsEnabled) return false;
        model.resetRecipes(model.targetIDs());
    } else {
        return false;
    }
    return true;
}

}  // namespace quorvel
