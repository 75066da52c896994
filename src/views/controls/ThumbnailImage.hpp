#pragma once
// A photo's thumbnail picture, drawn over the Qt-free loader: the memory cache on the main
// thread, a decode in the background behind the cache's gate. The cached 8-bit picture is
// wrapped without a copy (no pixmap cache keeps a second one) and drawn at its own aspect:
// `fill` covers the item, centred, cut at the item's edges; `fit` shows the whole picture,
// centred, the rest of the item left clear. It is never stretched. Without a picture the item
// is the palette's well colour. The old picture stays until a new
// load delivers, and a newer thumbnail version of the photo reloads it.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "render/ThumbnailMemoryCache.hpp"

namespace quorvel {

class AppModel;
class ThumbnailLoader;

class ThumbnailImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The AppModel (usually `Env.model`); its catalog and its thumbnail memory cache.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // Upper-case UUID text; empty or unknown draws the well colour.
    Q_PROPERTY(QString photoID READ photoID WRITE setPhotoID NOTIFY photoIDChanged)
    Q_PROPERTY(int maxPixel READ maxPixel WRITE setMaxPixel NOTIFY maxPixelChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(int pictureWidth READ pictureWidth NOTIFY pictureChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)

public:
    // Capitalised: QML reads only enumerators that start upper-case.
    enum class FillMode { Fill, Fit };
    Q_ENUM(FillMode)

    // Where a picture of `picture` pixels lands in an item of `item` size: the same aspect,
    // centred; covering the item (fill) or inside it (fit). Empty when either size is empty.
    static QRectF pictureRect(QSizeF item, QSizeF picture, FillMode mode);

    explicit ThumbnailImage(QQuickItem* parent = nullptr);
    ~ThumbnailImage() override;

    QObject* model() const;
    void setModel(QObject* model);
    QString photoID() const { return photoID_; }
    void setPhotoID(const QString& id);
    int maxPixel() const { return maxPixel_; }
    void setMaxPixel(int maxPixel);
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode);

    const ThumbnailPicture& picture() const;
    bool hasPicture() const { return picture() != nullptr; }
    int pictureWidth() const { return hasPicture() ? picture()->width : 0; }

    // The memory cache the items of one model share, made on first use.
    static ThumbnailMemoryCache& cacheOf(AppModel& model);

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void photoIDChanged();
    void maxPixelChanged();
    void pictureChanged();
    void fillModeChanged();

private:
    void rebuild();
    void feed();

    QPointer<AppModel> model_;
    QString photoID_;
    int maxPixel_ = ThumbnailMemoryCache::kGridMaxPixel;
    FillMode fillMode_ = FillMode::Fill;
    std::unique_ptr<ThumbnailLoader> loader_;
};

}  // namespace quorvel
