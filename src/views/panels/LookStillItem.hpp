#pragma once
// Draws one look's still from a LookStillsLoader, scaled to fill the item (the middle of the
// still, cut to the item's shape) with linear filtering. The texture is made once per still
// from a QImage that wraps the still's shared bytes (its cleanup releases them), so no pixmap
// cache keeps a copy beyond the loader's generation. Draws nothing without a still.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "views/panels/LookStillsLoader.hpp"

namespace quorvel {

class LookStillItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* loader READ loaderObject WRITE setLoaderObject NOTIFY loaderChanged)
    // The look's raw value.
    Q_PROPERTY(QString look READ look WRITE setLook NOTIFY lookChanged)
    Q_PROPERTY(bool hasStill READ hasStill NOTIFY stillChanged)

public:
    explicit LookStillItem(QQuickItem* parent = nullptr);

    QObject* loaderObject() const { return loader_; }
    void setLoaderObject(QObject* loader);
    QString look() const { return look_; }
    void setLook(const QString& look);
    bool hasStill() const { return still() != nullptr; }
    SharedStill still() const;

signals:
    void loaderChanged();
    void lookChanged();
    void stillChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void stillsChanged();

    QPointer<LookStillsLoader> loader_;
    QString look_;
    SharedStill shown_;
    // The still the node's texture was made from (held, so its identity cannot be reused).
    SharedStill textured_;
};

}  // namespace quorvel
