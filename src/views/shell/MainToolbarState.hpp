#pragma once
// The main toolbar as the QML binds it: every title, help text and enabled state, the photo
// title's three parts and the activity spinner, from the model's cached counts, the running
// cull, the copied settings and the active photo; and which command of the command table each
// item runs, when its own enabled rule allows.
//
//   MainToolbarState { model: Env.model }
//   state.texts.exportTitle      // "Export 3"
//   state.trigger("aiCull")      // starts a cull, or cancels the running one
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;

struct ToolbarPhoto {
    QString filename;
    QString exposureSummary;  // empty when the photo has no exposure data
    QString copyName;         // empty unless it is a named virtual copy
};

struct ToolbarInputs {
    bool editing = false;
    int targetCount = 0;
    int selectedCount = 0;
    int visibleCount = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> cullProgress;  // done, total
    bool hasClipboard = false;
    std::optional<ToolbarPhoto> activePhoto;
    bool showInspector = true;
    bool aiBusy = false;
    int thumbnailsPending = 0;
};

struct ToolbarTexts {
    bool importIconOnly = false;
    QString importHelp;
    QString workspaceHelp;
    bool photoTitleShown = false;
    QString photoFilename;
    QString photoSummary;
    QString photoCopyName;  // with its brackets, "[Copy 1]"; empty when none
    bool spinnerShown = false;
    QString spinnerHelp;
    QString aiCullTitle;
    bool aiCullEnabled = false;
    QString aiCullHelp;
    bool syncEnabled = false;
    QString syncHelp;
    bool autoFilmEnabled = false;
    QString autoFilmHelp;
    QString settingsHelp;
    bool copySettingsEnabled = false;
    bool pasteSettingsEnabled = false;
    bool syncSettingsEnabled = false;
    bool snapshotEnabled = false;
    bool virtualCopyEnabled = false;
    bool filmLinkEnabled = false;
    bool resetEditsEnabled = false;
    QString exportTitle;
    bool exportEnabled = false;
    QString exportHelp;
    QString inspectorHelp;
    QString inspectorLabel;
    bool operator==(const ToolbarTexts&) const = default;
};

class MainToolbarState : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit MainToolbarState(QObject* parent = nullptr);
    QVariantMap texts() const { return map_; }
    const ToolbarTexts& current() const { return texts_; }

    // One item's action: "import", "workspace" (with the index), "aiCull", "sync", "autoFilm",
    // "export", "inspector" and the settings menu's "copySettings", "pasteSettings",
    // "syncSettings", "snapshot", "virtualCopy", "filmLink", "resetEdits". Each reads the model
    // as it stands at the click and does nothing while its item is disabled; false then.
    Q_INVOKABLE bool trigger(const QString& item, int index = 0);

    static ToolbarTexts textsFor(const ToolbarInputs& inputs);
    static ToolbarInputs inputsOf(AppModel& model);
    // The spinner alone: shown, and its help text.
    static std::pair<bool, QString> spinner(bool aiBusy, int pending);

signals:
    void textsChanged();

private:
    void attached(AppModel& model) override;
    void refresh() override;

    ToolbarTexts texts_;
    QVariantMap map_;
};

}  // namespace quorvel
