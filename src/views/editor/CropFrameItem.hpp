#pragma once
// Draws the crop overlay's guides, back to front: the dimming outside the frame (one even-odd
// path of the image and the frame), the thirds grid, the frame and the four corner marks
// (square caps, mitred joins). Takes no pointer input; the grips are separate items.
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class CropFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Where the uncropped image is drawn, and the crop, both in the item's coordinates.
    Q_PROPERTY(QRectF imageRect READ imageRect WRITE setImageRect NOTIFY imageRectChanged)
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)

public:
    explicit CropFrameItem(QQuickItem* parent = nullptr);

    QRectF imageRect() const { return imageRect_; }
    void setImageRect(const QRectF& rect);
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& rect);

    void paint(QPainter* painter) override;

signals:
    void imageRectChanged();
    void frameChanged();

private:
    QRectF imageRect_;
    QRectF frame_;
};

}  // namespace quorvel
