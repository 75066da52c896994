#pragma once
// The frame of every develop tool section: which header items show, their texts, the context
// menu, and what a header click and a menu entry do. The section gives its tool, whether it
// is modified, its badge and whether it has a reset; inside a floating tool window `floating`
// is true (FloatingTool.active). The expansion lives in PanelExpansion; the expand-all
// broadcast (PanelsBroadcast) sets it for every docked section and is ignored while floating.
// Pop-out and docking are requests (`popOutRequested`, `dockRequested`) the view hands to the
// tool windows. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "appmodel/EditTool.hpp"
#include "views/panels/PanelLogic.hpp"

namespace quorvel {

class PanelExpansion;

class PanelSectionLogic : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tool READ toolText WRITE setToolText NOTIFY changed)
    Q_PROPERTY(bool floating READ floating WRITE setFloating NOTIFY changed)
    Q_PROPERTY(bool modified READ modified WRITE setModified NOTIFY changed)
    // Text, or undefined/null for none.
    Q_PROPERTY(QVariant badge READ badge WRITE setBadge NOTIFY changed)
    Q_PROPERTY(bool hasReset READ hasReset WRITE setHasReset NOTIFY changed)
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QObject* expansion READ expansionObject WRITE setExpansionObject NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool contentShown READ contentShown NOTIFY changed)
    Q_PROPERTY(bool showsChevron READ showsChevron NOTIFY changed)
    Q_PROPERTY(QString chevronIcon READ chevronIcon NOTIFY changed)
    Q_PROPERTY(bool showsBadge READ showsBadge NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(bool showsDot READ showsDot NOTIFY changed)
    Q_PROPERTY(bool showsReset READ showsReset NOTIFY changed)
    Q_PROPERTY(QString resetHelp READ resetHelp NOTIFY changed)
    Q_PROPERTY(QString popOutIcon READ popOutIcon NOTIFY changed)
    Q_PROPERTY(QString popOutHelp READ popOutHelp NOTIFY changed)
    // The context menu's entries in order; "" stands for a divider.
    Q_PROPERTY(QStringList menuEntries READ menuEntries NOTIFY menuChanged)

public:
    explicit PanelSectionLogic(QObject* parent = nullptr);
    ~PanelSectionLogic() override;

    std::optional<EditTool> tool() const { return tool_; }
    void setTool(EditTool tool);
    QString toolText() const;
    void setToolText(const QString& tool);
    bool floating() const { return floating_; }
    void setFloating(bool floating);
    bool modified() const { return modified_; }
    void setModified(bool modified);
    const QVariant& badge() const { return badge_; }
    void setBadge(const QVariant& badge);
    bool hasReset() const { return hasReset_; }
    void setHasReset(bool hasReset);
    QObject* expansionObject() const;
    void setExpansionObject(QObject* expansion);
    void setExpansion(PanelExpansion* expansion);

    QString title() const;
    QString icon() const;
    bool expanded() const;
    bool contentShown() const { return floating_ || expanded(); }
    bool showsChevron() const { return !floating_; }
    QString chevronIcon() const;
    bool showsBadge() const { return !badgeText().isEmpty(); }
    QString badgeText() const;
    bool showsDot() const { return modified_ && !expanded() && !floating_; }
    bool showsReset() const { return modified_ && hasReset_; }
    QString resetHelp() const;
    QString popOutIcon() const;
    QString popOutHelp() const;
    QStringList menuEntries() const;

    // A single click on the header; Alt held posts the expand-all broadcast with the new value.
    // Nothing inside a floating window.
    Q_INVOKABLE void headerClicked(bool altHeld);
    // The header's pop-out (docked) or dock (floating) button.
    Q_INVOKABLE void windowButtonClicked();
    // A context menu entry by its text; entries the menu does not hold now do nothing.
    Q_INVOKABLE void choose(const QString& entry);

signals:
    void changed();
    // Only when the menu's entries differ from the last ones announced.
    void menuChanged();
    void popOutRequested(const QString& tool);
    void dockRequested(const QString& tool);

private:
    void broadcastReceived(bool expand);

    std::optional<EditTool> tool_;
    bool floating_ = false;
    bool modified_ = false;
    QVariant badge_;
    bool hasReset_ = false;
    void inputReplaced(Input) override { announce(); }
    void announce() { announceWithMenu(*this, lastMenu_); }
    QStringList lastMenu_;
    QPointer<PanelExpansion> expansion_;
    QMetaObject::Connection expansionConnection_;
};

}  // namespace quorvel
