#pragma once
// The paint node of an item that shows one shared pixel buffer: the buffer wrapped in a QImage
// without a copy, and an image node textured once per buffer. Both run on the render thread
// inside an item's updatePaintNode.
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cstdint>
#include <memory>

namespace quorvel {

// A QImage over `bytes` (rows of width * 4 bytes) that holds a reference to `owner`, the
// buffer the bytes live in, until the image and every copy of it are gone.
template <class Owner>
QImage sharedPixelsImage(const std::shared_ptr<Owner>& owner, const std::uint8_t* bytes, int width, int height,
                         QImage::Format format) {
    auto* holder = new std::shared_ptr<Owner>(owner);
    return QImage(bytes, width, height, width * 4, format,
                  [](void* held) { delete static_cast<std::shared_ptr<Owner>*>(held); }, holder);
}

// `old` (or a new linearly filtered node owning its texture) showing `shown` over the item's
// bounds; the texture is made by `makeImage` only when `shown` is not the buffer `textured`
// already holds, which then becomes `shown`. Nothing to show (`shown` null or an empty item):
// `old` is deleted, `textured` forgotten, and null returned.
template <class Buffer, class MakeImage>
QSGImageNode* texturedImageNode(QQuickItem& item, QSGNode* old, std::shared_ptr<Buffer>& textured,
                                const std::shared_ptr<Buffer>& shown, MakeImage&& makeImage) {
    if (!shown || item.width() <= 0 || item.height() <= 0) {
        delete old;
        textured.reset();
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = item.window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        textured.reset();
    }
    if (textured != shown) {
        node->setTexture(item.window()->createTextureFromImage(makeImage()));
        textured = shown;
    }
    node->setRect(item.boundingRect());
    return node;
}

}  // namespace quorvel
