#pragma once
// The film-grain texture: 128 x 128 premultiplied RGBA, 182 faint white speckles from a fixed
// linear congruential sequence, so every run draws the same grain.
#include <QImage>
#include <QQuickImageProvider>

namespace quorvel {

// A fresh tile each call (pure); the provider keeps one for the process.
QImage grainTile();

// Serves "image://grain/tile" to the kit's `QuorvelGrain`.
class GrainImageProvider : public QQuickImageProvider {
public:
    GrainImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace quorvel
