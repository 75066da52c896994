/*
 * Draws one photo's picture into a Quick item, taking it from a loader that belongs to the current
 * model. A change of model replaces the loader through rebuild, while a new id or pixel size only
 * passes new values to it through feed. The loader reports back through a callback that schedules
 * a repaint, and paint draws whatever picture() returns at that moment. Items of one model share a
 * memory cache held by a child object of that model.
 */
#include "views/controls/ThumbnailImage.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "render/ThumbnailLoader.hpp"
#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

namespace {

// Keeps a model's thumbnail cache alive exactly as long as the model.
class CacheHolder : public QObject {
public:
    // The model is the parent, so Qt deletes the holder with it; the object name is the key by
    // which cacheOf finds it again.
    explicit CacheHolder(AppModel& model) : QObject(&model), cache(model.executor()) {
        setObjectName(QStringLiteral("quorvel.thumbnailCache"));
    }
    ThumbnailMemoryCache cache;
};

// A lasting null picture, so that picture() can return a reference even when there is no loader.
const ThumbnailPicture& noPicture() {
    static const ThumbnailPicture none;
    return none;
}

}  // namespace

ThumbnailImage::ThumbnailImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Matches the default fill mode, for which setFillMode would return early and set nothing.
    setOpaquePainting(true);
}

QRectF ThumbnailImage::pictureRect(QSizeF item, QSizeF picture, FillMode mode) {
    if (item.isEmpty() || picture.isEmpty()) return {};
    const double sx = item.width() / picture.width();
    const double sy = item.height() / picture.height();
    // The larger ratio covers the item, the smaller fits inside it. A 400 by 200 picture in a 100
    // by 100 item has ratios 0.25 and 0.5: fill gives 200 by 100 starting at x = -50, fit gives
    // 100 by 50 starting at y = 25.
    const double scale = mode == FillMode::Fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size = picture * scale;
    return QRectF(QPointF((item.width() - size.width()) / 2, (item.height() - size.height()) / 2), size);
}

void ThumbnailImage::setFillMode(FillMode mode) {
    if (mode == fillMode_) return;
    fillMode_ = mode;
    // Only a fill covers every pixel of the item.
    setOpaquePainting(mode == FillMode::Fill);
    update();
    emit fillModeChanged();
}

ThumbnailImage::~ThumbnailImage() = default;

ThumbnailMemoryCache& ThumbnailImage::cacheOf(AppModel& model) {
    auto* holder = model.findChild<CacheHolder*>(QStringLiteral("quorvel.thumbnailCache"), Qt::FindDirectChildrenOnly);
    if (holder == nullptr) {
        holder = new CacheHolder(model);
    }
    return holder->cache;
}

QObject* ThumbnailImage::model() const { return model_.data(); }

void ThumbnailImage::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) {
        return;
    }
    // Without this, the later destruction of the previous model would clear the pointer to the new
    // one.
    if (model_ != nullptr) disconnect(model_, &QObject::destroyed, this, nullptr);
    model_ = appModel;
    // The loader refers to the model's catalog and cache: it must not outlive them.
    if (appModel != nullptr) {
        connect(appModel, &QObject::destroyed, this, [this] {
            model_ = nullptr;
            rebuild();
            emit modelChanged();
        });
    }
    rebuild();
    emit modelChanged();
}

void ThumbnailImage::setPhotoID(const QString& id) {
    if (id == photoID_) {
        return;
    }
    photoID_ = id;
    feed();
    emit photoIDChanged();
}

void ThumbnailImage::setMaxPixel(int maxPixel) {
    if (maxPixel == maxPixel_) {
        return;
    }
    maxPixel_ = maxPixel;
    feed();
    emit maxPixelChanged();
}

const ThumbnailPicture& ThumbnailImage::picture() const { return loader_ ? loader_->image() : noPicture(); }

void ThumbnailImage::rebuild() {
    // Dropping a loader takes its picture away, so the state before is kept and compared at the
    // end to announce that loss.
    const bool had = hasPicture();
    loader_.reset();
    if (model_ != nullptr) {
        loader_ = std::make_unique<ThumbnailLoader>(model_->catalog(), cacheOf(*model_));
        // Set before feed, so that a picture delivered while setPhoto runs is reported too.
        loader_->imageChanged = [this] {
            update();
            emit pictureChanged();
        };
        feed();
    }
    if (had != hasPicture()) {
        update();
        emit pictureChanged();
    }
}

void ThumbnailImage::feed() {
    // Properties set before the model are only stored; rebuild calls feed once a loader exists.
    if (loader_ == nullptr) {
        return;
    }
    // An id the text does not name is treated like a photo the catalog lacks: the well colour.
    const auto id = Uuid::parse(photoID_.toStdString());
    loader_->setPhoto(id.value_or(Uuid{}), maxPixel_);
}

void ThumbnailImage::paint(QPainter* painter) {
    const QRectF target(0, 0, width(), height());
    const ThumbnailPicture& shown = picture();
    // The colour fills the whole item in either mode, which opaque painting needs because no pixel
    // may be left unpainted.
    if (shown == nullptr || shown->width <= 0 || shown->height <= 0) {
        painter->fillRect(target, QuorvelPalette::color("well"));
        return;
    }
    // Wraps the cached buffer; `shown` outlives the QImage, which is dropped before returning.
    const QImage image(shown->rgba.data(), shown->width, shown->height, shown->width * 4,
                       QImage::Format_RGBA8888_Premultiplied);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF placed = pictureRect(target.size(), QSizeF(shown->width, shown->height), fillMode_);
    if (placed.isEmpty()) return;
    // The part of the picture inside the item, in picture pixels: a fill draws only what shows.
    const QRectF visible = placed.intersected(target);
    // One factor serves both axes because the aspect is kept. For the 400 by 200 picture filling
    // 100 by 100 it is 400 / 200 = 2, so the visible part starts at (0 + 50) * 2 = 100 and is 200
    // picture pixels wide.
    const double toPicture = shown->width / placed.width();
    const QRectF source((visible.x() - placed.x()) * toPicture, (visible.y() - placed.y()) * toPicture,
                        visible.width() * toPicture, visible.height() * toPicture);
    painter->drawImage(visible, image, source);
}

}  // namespace quorvel
