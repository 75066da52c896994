#pragma once
// What the Presets section shows and does, for the photo the panels show (ActivePhoto):
// - the built-in rows (the eighteen professional presets, in their order) and the user rows
//   (the store's presets, in list order), each with its applied mark against the shown
//   recipe; without a photo nothing is marked;
// - the empty-state text while the store is empty, "Export All Presets…" only while it is
//   not, and the "Apply to n Selected" title with n the model's target count;
// - the state of the two alerts (`naming`, the shared `name`, the preset being renamed),
//   kept here so that collapsing the section keeps it.
// Applying is one undo step through the model; saving, updating, renaming, importing,
// exporting and deleting change only the preset store. Deleting asks nothing. Without a shown
// photo the click on a row, "Update with Current Settings" and "Save" do nothing.
// Main thread only.
//
//   PresetsSectionLogic { model: Env.model; activePhoto: ActivePhoto }
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "model/LookRecipe.hpp"
#include "model/UserPreset.hpp"
#include "platform/concurrency/Signal.hpp"
#include "views/panels/PanelLogic.hpp"
#include "views/panels/RowsModel.hpp"

namespace quorvel {

struct ProfessionalPreset;

// Whether a built-in preset counts as applied to `recipe`: the same look (auto and natural
// differ), strength and exposure each within 0.005, and equal adjustments once an absent side
// is the neutral adjustments and both sides' masks are left out (the preset keeps the photo's
// own masks).
bool builtInApplied(const LookRecipe& recipe, const ProfessionalPreset& preset);

// "Apply to " + n + " Selected".
QString applyToSelectedTitle(int count);

class PresetsSectionLogic : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY modelChanged)
    // Roles: id, name, subtitle, applied.
    Q_PROPERTY(QObject* builtInRows READ builtInRowsObject CONSTANT)
    // Roles: id (upper-case UUID text), name, lookLabel ("" for natural), applied.
    Q_PROPERTY(QObject* userRows READ userRowsObject CONSTANT)
    Q_PROPERTY(bool showsEmptyText READ showsEmptyText NOTIFY presetsChanged)
    Q_PROPERTY(bool canExportAll READ canExportAll NOTIFY presetsChanged)
    Q_PROPERTY(QString applyTitle READ applyTitle NOTIFY applyTitleChanged)
    Q_PROPERTY(bool naming READ naming WRITE setNaming NOTIFY alertsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY alertsChanged)
    // The rename alert's shown flag: true while a preset is being renamed; false ends it.
    Q_PROPERTY(bool renameShown READ renameShown WRITE setRenameShown NOTIFY alertsChanged)

public:
    static constexpr const char* kEmptyText =
        "Save a look you like and use it on any photo, here, on iPad or on iPhone.";

    explicit PresetsSectionLogic(QObject* parent = nullptr);
    ~PresetsSectionLogic() override;

    RowsModel& builtInRows() { return builtInRows_; }
    QObject* builtInRowsObject() { return &builtInRows_; }
    RowsModel& userRows() { return userRows_; }
    QObject* userRowsObject() { return &userRows_; }
    bool showsEmptyText() const { return !hasPresets_; }
    bool canExportAll() const { return hasPresets_; }
    QString applyTitle() const;

    bool naming() const { return naming_; }
    void setNaming(bool naming);
    const QString& name() const { return name_; }
    void setName(const QString& name);
    bool renameShown() const { return renaming_.has_value(); }
    // Only false does something: the preset being renamed is let go.
    void setRenameShown(bool shown);
    const std::optional<UserPreset>& renaming() const { return renaming_; }

    // Built-in rows, by the preset's id.
    Q_INVOKABLE void applyBuiltIn(const QString& id);
    Q_INVOKABLE void applyBuiltInToTargets(const QString& id);
    // User rows, by the preset's id text; an id the store no longer holds does nothing.
    Q_INVOKABLE void applyUser(const QString& id);
    Q_INVOKABLE void applyUserToTargets(const QString& id);
    Q_INVOKABLE void updateUser(const QString& id);
    Q_INVOKABLE void beginRename(const QString& id);
    Q_INVOKABLE void exportUser(const QString& id);
    Q_INVOKABLE void deleteUser(const QString& id);
    // The bottom bar.
    Q_INVOKABLE void beginNewPreset();
    Q_INVOKABLE void importPresets();
    Q_INVOKABLE void exportAll();
    // The alerts' buttons; each closes its alert.
    Q_INVOKABLE void saveNewPreset();
    Q_INVOKABLE void cancelNewPreset();
    Q_INVOKABLE void confirmRename();
    Q_INVOKABLE void cancelRename();

signals:
    void modelChanged();
    void presetsChanged();
    void applyTitleChanged();
    void alertsChanged();

private:
    std::vector<QMetaObject::Connection> watchModel(AppModel& model) override;
    void shownPhotoChanged() override { refresh(); }
    void inputReplaced(Input input) override;
    void refresh();
    std::optional<UserPreset> userPreset(const QString& id) const;
    // The shown photo's recipe, read from the catalog now; none without a photo it holds.
    std::optional<LookRecipe> activeRecipe() const;

    Connection presetsConnection_;
    bool hasPresets_ = false;
    bool naming_ = false;
    QString name_;
    std::optional<UserPreset> renaming_;
    RowsModel builtInRows_;
    RowsModel userRows_;
};

}  // namespace quorvel
