#pragma once
// What the Masks, Heal, Depth and Crop sections share: the model and the shown photo
// (ActivePhoto), a `changed` signal on any change of either, and the recipe they read (the
// unedited recipe without a photo). Decisions live in the subclasses. Main thread only.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "views/panels/PanelLogic.hpp"

namespace quorvel {

class PhotoSectionLogic : public PanelLogic {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    // The count beside the title; empty for none.
    Q_PROPERTY(QString badge READ badge NOTIFY changed)

public:
    explicit PhotoSectionLogic(QObject* parent = nullptr);
    ~PhotoSectionLogic() override;

    virtual bool modified() const = 0;
    virtual QString badge() const { return {}; }
    // The section's reset (one undo step; nothing without an active photo).
    Q_INVOKABLE virtual void reset() = 0;

signals:
    void changed();

protected:
    // A count as the badge shows it: decimal digits, nothing at 0.
    static QString countBadge(std::size_t count);

private:
    std::vector<QMetaObject::Connection> watchModel(AppModel& model) override;
    void shownPhotoChanged() override { emit changed(); }
    void inputReplaced(Input) override { emit changed(); }
};

}  // namespace quorvel
