#pragma once
// The develop inspector's decisions: the empty state, the info line, the Auto Sync switch and
// its label, the Smart Import card, the settings menu (entries, enabled states, actions) and
// the docked tools. It reads the shown photo from ActivePhoto and the rest from the model's
// published state; it keeps nothing of its own but the photo the open menu was built for.
//
// Menu actions act on the photo shown when the menu opened (menuOpened), and only while that
// photo is still in the catalog and still the active one: a photo removed or replaced while
// the menu is open makes every entry do nothing. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "platform/base/Uuid.hpp"
#include "views/panels/DockedToolsModel.hpp"
#include "views/panels/PanelLogic.hpp"

namespace quorvel {

class PanelExpansion;

class EditPanelLogic : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY changed)

    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
    Q_PROPERTY(bool showsAutoSync READ showsAutoSync NOTIFY changed)
    Q_PROPERTY(bool autoSync READ autoSync WRITE setAutoSync NOTIFY changed)
    Q_PROPERTY(QString autoSyncLabel READ autoSyncLabel NOTIFY changed)
    Q_PROPERTY(bool hasImportCard READ hasImportCard NOTIFY changed)
    Q_PROPERTY(QString importCardTitle READ importCardTitle NOTIFY changed)
    Q_PROPERTY(QString importSummary READ importSummary NOTIFY changed)
    Q_PROPERTY(bool importHasPeople READ importHasPeople NOTIFY changed)
    // Entries of the settings menu in order: {text, enabled, destructive}; a divider has text "".
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY menuChanged)
    // Notifies only when the list of docked tools changes.
    Q_PROPERTY(QObject* dockedTools READ dockedToolsObject CONSTANT)
    Q_PROPERTY(bool allUndocked READ allUndocked NOTIFY changed)
    // The sections' expansion (the PanelExpansion singleton); a tool put on the canvas opens its
    // section here.
    Q_PROPERTY(QObject* expansion READ expansionObject WRITE setExpansionObject NOTIFY changed)

public:
    explicit EditPanelLogic(QObject* parent = nullptr);
    ~EditPanelLogic() override;

    bool hasPhoto() const;
    QString infoLine() const;
    bool showsAutoSync() const;
    bool autoSync() const;
    void setAutoSync(bool on);
    QString autoSyncLabel() const;
    bool hasImportCard() const;
    QString importCardTitle() const;
    QString importSummary() const;
    bool importHasPeople() const;
    QVariantList menuEntries() const;
    // The entry's enabled state now; false for text the menu does not hold.
    bool isEnabled(const QString& entry) const;
    DockedToolsModel& dockedTools() { return docked_; }
    QObject* dockedToolsObject() { return &docked_; }
    bool allUndocked() const { return docked_.rowCount() == 0; }

    QObject* expansionObject() const;
    void setExpansionObject(QObject* expansion);

    // Where the inspector scrolls to bring a section whose top is `sectionTop` (content
    // coordinates) to the top of a view `viewHeight` high over content `contentHeight` high:
    // a small margin above it, never before the start or past the end.
    Q_INVOKABLE static double scrollTarget(double sectionTop, double contentHeight, double viewHeight);

    // The menu is about to show: its actions will apply to the photo shown now.
    Q_INVOKABLE void menuOpened();
    // A menu entry by its text; nothing when it is disabled or the menu's photo has gone.
    Q_INVOKABLE void choose(const QString& entry);

signals:
    void changed();
    // Only when the menu's entries differ from the last ones announced.
    void menuChanged();
    // A tool was put on the canvas (masks or heal, by key, HUD button or menu) and its docked
    // section has been expanded: the view scrolls it into sight.
    void revealTool(const QString& tool);

private:
    std::vector<QMetaObject::Connection> watchModel(AppModel& model) override;
    void shownPhotoChanged() override { announce(); }
    void inputReplaced(Input) override { refresh(); }
    void refresh();
    void canvasToolChanged();
    void announce() { announceWithMenu(*this, lastMenu_); }

    QVariantList lastMenu_;
    std::optional<Uuid> menuPhoto_;
    DockedToolsModel docked_;
    QPointer<PanelExpansion> expansion_;
};

}  // namespace quorvel
