#pragma once
// The photo canvas as a Qt Quick item: one for as long as a photo is active. It owns the
// canvas controller and its stage, reports its size and its window's scale to the controller,
// appears when it is completed and goes away (cancelling every render) when it is destroyed.
// A change of active photo only sets `photoID`.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "views/editor/CanvasStage.hpp"
#include "views/editor/PhotoCanvasController.hpp"

namespace quorvel {

class PhotoCanvasItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(PhotoCanvasCore)
    // The AppModel (usually `Env.model`); set once.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString photoID READ photoID WRITE setPhotoID NOTIFY photoIDChanged)
    // The PhotoCanvasController and its CanvasStage; null until the item is complete with a model.
    Q_PROPERTY(QObject* canvas READ canvasObject NOTIFY canvasChanged)
    Q_PROPERTY(QObject* stage READ stageObject NOTIFY canvasChanged)

public:
    explicit PhotoCanvasItem(QQuickItem* parent = nullptr);
    ~PhotoCanvasItem() override;

    QObject* model() const;
    void setModel(QObject* model);
    QString photoID() const { return photoID_; }
    void setPhotoID(const QString& id);
    PhotoCanvasController* canvas() const { return canvas_.get(); }
    CanvasStage* stage() const { return stage_.get(); }
    QObject* canvasObject() const { return canvas_.get(); }
    QObject* stageObject() const { return stage_.get(); }

    // The renderer the canvases of the process use; the model's render service when unset.
    using RendererFactory = std::function<std::shared_ptr<EditorRenderer>(AppModel&)>;
    static void setRendererFactory(RendererFactory factory);

signals:
    void modelChanged();
    void photoIDChanged();
    void canvasChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void build();
    void reportScale();

    QPointer<QObject> model_;
    QString photoID_;
    bool completed_ = false;
    std::unique_ptr<PhotoCanvasController> canvas_;
    std::unique_ptr<CanvasStage> stage_;
};

}  // namespace quorvel
