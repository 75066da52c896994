#pragma once
// The photo the develop panels show: the catalog's photo for the model's active id, none when
// there is no active photo or the catalog does not hold it. One per QML engine, shared by the
// inspector, every section and the floating tool windows, so a model change copies the photo
// once, not once per section. Re-read on each model change; `photoChanged` only when the photo
// (any field) differs from the one held. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "catalog/CatalogPhoto.hpp"
#include "model/LookRecipe.hpp"

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class AppModel;

class ActivePhoto : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool present READ present NOTIFY photoChanged)
    Q_PROPERTY(QString id READ idText NOTIFY photoChanged)

public:
    explicit ActivePhoto(AppModel* model, QObject* parent = nullptr);
    ~ActivePhoto() override;
    // The engine's model (its view environment); none gives a photo that is always absent.
    static ActivePhoto* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    AppModel* model() const;
    const std::optional<CatalogPhoto>& photo() const { return photo_; }
    bool present() const { return photo_.has_value(); }
    QString idText() const;
    // The shown photo's recipe, or the unedited recipe without one.
    LookRecipe recipe() const;

    // Reads the photo again now; the model's changes call it.
    void refresh();

signals:
    void photoChanged();

private:
    QPointer<AppModel> model_;
    std::optional<CatalogPhoto> photo_;
};

}  // namespace quorvel
