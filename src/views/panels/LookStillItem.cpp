/*
 * Draws the loader's still for one look, cropped to fill the item. A new loader, a new look or the
 * loader's own signal all lead to stillsChanged, which stores the still and requests a repaint;
 * updatePaintNode then draws from the stored still and does not ask the loader.
 */
#include "views/panels/LookStillItem.hpp"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

#include "views/style/TexturedImageNode.hpp"

namespace quorvel {

LookStillItem::LookStillItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void LookStillItem::setLoaderObject(QObject* loader) {
    auto* typed = qobject_cast<LookStillsLoader*>(loader);
    if (typed == loader_) return;
    // Without this the item would keep reacting to the previous loader's stills.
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
    // An unchanged still causes no signal or repaint, so loader signals about other looks cost
    // little here.
    if (now == shown_) return;
    shown_ = std::move(now);
    emit stillChanged();
    update();
}

QSGNode* LookStillItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    SharedStill shown = shown_;
    const bool drawable = shown && shown->width > 0 && shown->height > 0 &&
                          shown->rgba.size() >= std::size_t(shown->width) * std::size_t(shown->height) * 4;
    if (!drawable) shown.reset();
    QSGImageNode* node = texturedImageNode(*this, old, textured_, shown, [&shown] {
        return sharedPixelsImage(shown, shown->rgba.data(), shown->width, shown->height,
                                 QImage::Format_RGBA8888_Premultiplied);
    });
    if (!node) return nullptr;
    // Scaled to fill: the largest middle part of the still with the item's shape.
    const double stillW = shown->width, stillH = shown->height;
    // The larger ratio makes the still cover both sides. A 300 × 200 still in a 100 × 100 item has
    // scale 0.5, so the source is 200 × 200 starting at x 50, y 0.
    const double scale = std::max(width() / stillW, height() / stillH);
    const double sourceW = width() / scale, sourceH = height() / scale;
    node->setSourceRect(QRectF((stillW - sourceW) / 2, (stillH - sourceH) / 2, sourceW, sourceH));
    return node;
}

}  // namespace quorvel
