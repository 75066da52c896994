#include "views/panels/LookStillItem.hpp"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace quorvel {

LookStillItem::LookStillItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void LookStillItem::setLoaderObject(QObject* loader) {
    auto* typed = qobject_cast<LookStillsLoader*>(loader);
    if (typed == loader_) return;
    if (loader_) disconnect(loader_, nullptr, this, nullptr);
    loader_ = typed;
    if (loader_) connect(loader_, &LookStillsLoader::stillsChanged, this, &LookStillItem::stillsChanged);
    emit loaderChanged();
    stillsChanged();
}

void LookStillItem::setLook(const QString& look) {
    if (look == look_) return;
    look_ = look;
    emit lookChanged();
    stillsChanged();
}

SharedStill LookStillItem::still() const {
    if (!loader_) return nullptr;
    const auto look = photoLookFromRaw(look_.toStdString());
    return look ? loader_->still(*look) : nullptr;
}

void LookStillItem::stillsChanged() {
    SharedStill now = still();
    if (now == shown_) return;
    shown_ = std::move(now);
    emit stillChanged();
    update();
}

QSGNode* LookStillItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const SharedStill shown = shown_;
    const bool drawable = shown && shown->width > 0 && shown->height > 0 &&
                          shown->rgba.size() >= std::size_t(shown->width) * std::size_t(shown->height) * 4;
    if (!drawable || width() <= 0 || height() <= 0) {
        delete old;
        textured_.reset();
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        textured_.reset();
    }
    if (textured_ != shown) {
        auto* holder = new SharedStill(shown);
        const QImage image(shown->rgba.data(), shown->width, shown->height, shown->width * 4,
                           QImage::Format_RGBA8888_Premultiplied,
                           [](void* held) { delete static_cast<SharedStill*>(held); }, holder);
        node->setTexture(window()->createTextureFromImage(image));
        textured_ = shown;
    }
    // Scaled to fill: the largest middle part of the still with the item's shape.
    const double stillW = shown->width, stillH = shown->height;
    const double scale = std::max(width() / stillW, height() / stillH);
    const double sourceW = width() / scale, sourceH = height() / scale;
    node->setSourceRect(QRectF((stillW - sourceW) / 2, (stillH - sourceH) / 2, sourceW, sourceH));
    node->setRect(boundingRect());
    return node;
}

}  // namespace quorvel
