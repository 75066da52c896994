#pragma once
// What the Masks, Heal, Depth and Crop sections share: the model and the shown photo
// (ActivePhoto), a `changed` signal on any change of either, and the recipe they read (the
// unedited recipe without a photo). Decisions live in the subclasses. Main thread only.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "model/LookRecipe.hpp"

namespace quorvel {

class ActivePhoto;
class AppModel;

class PhotoSectionLogic : public QObject {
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

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QObject* activePhotoObject() const;
    void setActivePhotoObject(QObject* photo);
    void setActivePhoto(ActivePhoto* photo);

    virtual bool modified() const = 0;
    virtual QString badge() const { return {}; }
    // The section's reset (one undo step; nothing without an active photo).
    Q_INVOKABLE virtual void reset() = 0;

signals:
    void changed();

protected:
    AppModel* model() const;
    // The shown photo's recipe, or the unedited recipe.
    LookRecipe recipe() const;
    // A count as the badge shows it: decimal digits, nothing at 0.
    static QString countBadge(std::size_t count);

private:
    void watch();

    QPointer<AppModel> model_;
    QPointer<ActivePhoto> photo_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace quorvel
