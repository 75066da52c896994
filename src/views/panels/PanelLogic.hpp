#pragma once
// The base of the develop panels' logic objects: the model and the shown photo (ActivePhoto) as
// QML binds them, held weakly, with the connections around them. Each subclass declares the
// `model` and (when it reads the photo) `activePhoto` properties itself, with its own NOTIFY
// signal, over the accessors here; its reactions are three hooks:
// - watchModel(model): the connections to a newly set model the subclass follows; they are
//   dropped when the model is replaced and when the object goes;
// - shownPhotoChanged(): ActivePhoto announced a change (another photo, or the same one edited);
// - inputReplaced(input): `model` or `activePhoto` was set to another object (setting the same
//   one does nothing), once the new connections are in place.
// Main thread only.
//
//   class FooLogic : public PanelLogic {
//       Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
//       Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY changed)
//       void inputReplaced(Input) override { refresh(); emit changed(); }
//   };
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

#include "model/LookRecipe.hpp"

namespace quorvel {

class ActivePhoto;
class AppModel;

class PanelLogic : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum class Input { model, activePhoto };

    ~PanelLogic() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QObject* activePhotoObject() const;
    void setActivePhotoObject(QObject* photo);
    void setActivePhoto(ActivePhoto* photo);

protected:
    explicit PanelLogic(QObject* parent = nullptr);

    AppModel* model() const;
    ActivePhoto* activePhoto() const;
    // The shown photo's recipe, or the unedited recipe without one.
    LookRecipe recipe() const;

    virtual std::vector<QMetaObject::Connection> watchModel(AppModel& /*model*/) { return {}; }
    virtual void shownPhotoChanged() {}
    virtual void inputReplaced(Input input) = 0;

    // Emits the owner's `changed`, then its `menuChanged` only when `menuEntries()` differ from
    // the entries last announced, which `last` keeps.
    template <class Owner, class Entries>
    static void announceWithMenu(Owner& owner, Entries& last) {
        emit owner.changed();
        Entries menu = owner.menuEntries();
        if (menu == last) return;
        last = std::move(menu);
        emit owner.menuChanged();
    }

private:
    QPointer<AppModel> model_;
    QPointer<ActivePhoto> photo_;
    std::vector<QMetaObject::Connection> modelConnections_;
    QMetaObject::Connection photoConnection_;
};

}  // namespace quorvel
