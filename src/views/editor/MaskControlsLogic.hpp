#pragma once
// The local-mask panel's logic (MaskControls.qml only lays it out): the rows of the shown
// photo's masks as a list model keyed by mask id, the notes and buttons of the selected
// mask's kind, add, select, delete, the overlay switch, Reverse, Reset Gradient and the four
// sliders' values and writes.
//
// Reads: the rows, the selection repair and the selected mask come from the shown photo
// (`photoID`, looked up in the catalog); every write and each slider's value come from the
// active photo's current recipe, read when it runs, and go to AppModel::setRecipe, so undo,
// Auto Sync and saving are the model's. Selection, overlay switch and canvas tool live in the
// model's EditSessionState; the panel keeps no state of its own apart from having been shown.
// Main thread only.
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "model/UserMask.hpp"
#include "platform/base/Uuid.hpp"

#include <memory>
#include <stop_token>

namespace quorvel {

class AppModel;
class EditorRenderer;
class ExecutorMailbox;
class TaskPool;

// The four adjustments of a mask, in slider order, with what each slider shows.
enum class MaskField { exposure, temperature, saturation, clarity };

struct MaskFieldInfo {
    MaskField field;
    std::string_view key;    // the name QML passes back to `write`
    std::string_view title;
    double UserMask::*member;
    double lower;
    double upper;
    std::string_view format;  // EditSlider's format name
};
const std::vector<MaskFieldInfo>& maskFields();

class MaskControlsLogic : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The AppModel (usually Env.model).
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    // The shown photo as UUID text; empty for none.
    Q_PROPERTY(QString photoID READ photoID WRITE setPhotoID NOTIFY inputsChanged)
    Q_PROPERTY(bool hasMasks READ hasMasks NOTIFY stateChanged)
    Q_PROPERTY(bool overlay READ overlay WRITE setOverlay NOTIFY stateChanged)
    Q_PROPERTY(QString overlayIcon READ overlayIcon NOTIFY stateChanged)
    // The selected mask of the shown photo: its id text (empty when none) and what shows below
    // the sliders.
    Q_PROPERTY(QString selectedID READ selectedIDText NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY stateChanged)
    Q_PROPERTY(QString note READ note NOTIFY stateChanged)
    Q_PROPERTY(bool showsGradientButtons READ showsGradientButtons NOTIFY stateChanged)
    // Each slider's value, in maskFields() order.
    Q_PROPERTY(QVariantList values READ values NOTIFY stateChanged)
    // The sliders: field, title, lower, upper, format, reset, track (colours).
    Q_PROPERTY(QVariantList sliders READ sliders CONSTANT)
    // The Add Mask menu: kind, label, icon, enabled and title (the label, with the reason
    // when the kind finds nothing in the shown photo); in kind order.
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY kindsChanged)

public:
    enum Role { MaskIDRole = Qt::UserRole + 1, TitleRole, IconRole, InUseRole, SelectedRole };

    explicit MaskControlsLogic(QObject* parent = nullptr);
    ~MaskControlsLogic() override;

    static QString icon(UserMaskKind kind);
    // "2 · Sky": the position counted from 1, a middle dot, the kind's label.
    static QString rowTitle(int index, UserMaskKind kind);
    static bool inUse(const UserMask& mask);
    // The note under the sliders of a selected mask of that kind; empty for none.
    static QString note(UserMaskKind kind);
    // Why a mask of `kind` would do nothing on a photo where its segmentation found nothing
    // ("no subject found"); empty for the gradient, which always applies.
    static QString unavailableReason(UserMaskKind kind);
    // The menu's title of `kind`: its label, and " · " and the reason when it is unavailable.
    static QString menuTitle(UserMaskKind kind, bool available);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QString photoID() const { return photoID_; }
    void setPhotoID(const QString& id);

    bool hasMasks() const { return !masks_.empty(); }
    bool overlay() const;
    // Shows the overlay; switching it on also hands the canvas to the masks tool.
    void setOverlay(bool on);
    QString overlayIcon() const;
    // The first mask of the shown photo with the selected id.
    const UserMask* selectedMask() const;
    QString selectedIDText() const;
    bool hasSelection() const { return selectedMask() != nullptr; }
    QString note() const;
    bool showsGradientButtons() const;
    QVariantList values() const;
    QVariantList sliders() const;
    QVariantList kinds() const;
    const std::vector<UserMask>& masks() const { return masks_; }
    // Whether a mask of `kind` finds anything in the shown photo: false only once the
    // availability check (run in the background when the panel is shown and the photo or its
    // geometry changes) found nothing; true while it runs or when it failed.
    bool isAvailable(UserMaskKind kind) const;
    // The renderer and pool the availability check uses (tests); otherwise the model's render
    // service and the shared pool.
    void setRenderer(std::shared_ptr<EditorRenderer> renderer, TaskPool* pool = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The panel is shown: selection repaired now and whenever the photo or its ids change.
    Q_INVOKABLE void appear();
    void addMask(UserMaskKind kind);
    Q_INVOKABLE void addMask(const QString& kind);
    Q_INVOKABLE void selectMask(const QString& id);
    Q_INVOKABLE void deleteMask(const QString& id);
    Q_INVOKABLE void reverseGradient(const QString& id);
    Q_INVOKABLE void resetGradient(const QString& id);
    // The slider's value of `field` on the mask `id` of the active photo; 0 without one.
    double value(const Uuid& id, MaskField field) const;
    // The slider's write (already quantised and clamped by the slider).
    void write(const Uuid& id, MaskField field, double value);
    Q_INVOKABLE void write(const QString& id, const QString& field, double value);
    Q_INVOKABLE void syncSelection();

signals:
    void inputsChanged();
    void stateChanged();
    void kindsChanged();

private:
    // The photo and geometry the availability was checked for.
    struct ProbeKey {
        Uuid photo;
        FrameAspect aspect = FrameAspect::native;
        std::optional<CropBox> crop;
        bool operator==(const ProbeKey&) const = default;
    };
    void refresh();
    void probe(const CatalogPhoto& photo);
    void setUnavailable(std::vector<UserMaskKind> kinds);
    void connectModel();
    void toMasksTool();
    // Reads the active photo's recipe, changes its list and stores it through setRecipe.
    template <class Change>
    void writeMasks(Change&& change, bool deletion = false);

    QPointer<AppModel> model_;
    QString photoID_;
    bool shown_ = false;
    std::optional<Uuid> shownPhoto_;
    std::vector<UserMask> masks_;
    std::vector<QMetaObject::Connection> connections_;
    // The availability check.
    std::shared_ptr<EditorRenderer> renderer_;
    TaskPool* pool_ = nullptr;
    std::shared_ptr<ExecutorMailbox> mailbox_;
    std::optional<ProbeKey> probed_;
    std::stop_source probeStop_;
    std::vector<UserMaskKind> unavailable_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvel
