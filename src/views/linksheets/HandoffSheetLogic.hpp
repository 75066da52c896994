#pragma once
// The handoff import sheet's decisions over the model's handoff state: the list state, the
// selection (chosen on the first refresh, kept to the listed ids afterwards, all again once
// it is empty), the button titles and gates, and each row's texts. HandoffSheet.qml only
// binds. Every property is announced by changed(). Main thread only; the model must outlive
// this object.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <vector>

#include "link/RAWHandoffItem.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

// The texts of one listed item.
struct HandoffRowTexts {
    bool isRAW = false;
    std::string tileSymbol;  // "camera.aperture" for RAW captures, else "photo"
    std::string tileLabel;   // "RAW" or "HEIC"
    std::string fileName;
    bool isSample = false;
    std::string lookName;
    std::string captureTime;  // medium date, short time, text locale, local time zone
    std::string device;
    std::string sizeText;  // "4032×3024"; empty unless both sizes are at least 1
};
HandoffRowTexts handoffRowTexts(const RAWHandoffItem& item);

class HandoffSheetLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PhoneServices")
    // "loading", "list" or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    // One map per listed item: id, selected, and the fields of HandoffRowTexts.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The empty state's title and line: the folder missing is not the same as no photos.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool rowImportEnabled READ rowImportEnabled NOTIFY changed)
    Q_PROPERTY(bool showsSelectAll READ showsSelectAll NOTIFY changed)
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle NOTIFY changed)
    Q_PROPERTY(QString importTitle READ importTitle NOTIFY changed)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY changed)
    Q_PROPERTY(QStringList selectedIDs READ selectedIDs NOTIFY changed)
    // False while importing: only "Done" (or Escape) closes the sheet then.
    Q_PROPERTY(bool dismissible READ dismissible NOTIFY changed)

public:
    HandoffSheetLogic(AppModel& model, std::function<void()> dismiss, QObject* parent = nullptr);

    QString listState() const;
    QVariantList rows() const;
    bool showsMessage() const;
    QString message() const;
    // The last listing found no handoff folder.
    bool folderUnavailable() const;
    QString emptyTitle() const;
    QString emptyDetail() const;
    bool refreshEnabled() const;
    bool importing() const;
    bool rowImportEnabled() const { return !importing(); }
    bool showsSelectAll() const { return !listed().empty(); }
    QString selectAllTitle() const;
    QString importTitle() const;
    bool importEnabled() const { return !chosen().empty() && !importing(); }
    const std::vector<Uuid>& selection() const { return selected_; }
    QStringList selectedIDs() const;
    bool dismissible() const { return !importing(); }
    // The listed ids in the model's order that are selected.
    std::vector<Uuid> chosen() const;

    // The appearance: refreshes, then chooses every listed item.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void refresh();
    // A click on a row, or its checkbox.
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    // "Select All" / "Deselect All".
    Q_INVOKABLE void toggleAll();
    // The footer's import of the chosen items, in list order.
    Q_INVOKABLE void importSelected();
    // A row's Import: that item alone, whatever the selection.
    Q_INVOKABLE void importItem(const QString& id);
    // "Done" and Escape, also while importing: the import goes on in the model.
    Q_INVOKABLE void done();

signals:
    void changed();

private:
    std::vector<Uuid> listed() const;
    bool isSelected(const Uuid& id) const;
    void modelChanged();
    void setSelection(std::vector<Uuid> ids);

    AppModel& model_;
    std::function<void()> dismiss_;
    std::vector<Uuid> selected_;
    std::vector<Uuid> lastListed_;
    bool awaitingFirstRefresh_ = false;
};

}  // namespace quorvel
