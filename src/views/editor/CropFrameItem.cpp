/*
 * Paints the crop guides from two rectangles, imageRect_ and frame_, which the setters store. A
 * setter given a new value signals it and schedules a repaint; paint() then redraws everything
 * from those two, so no other drawing state is kept.
 */
#include "views/editor/CropFrameItem.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

CropFrameItem::CropFrameItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CropFrameItem::setImageRect(const QRectF& rect) {
    if (rect == imageRect_) return;
    imageRect_ = rect;
    emit imageRectChanged();
    update();
}

void CropFrameItem::setFrame(const QRectF& rect) {
    if (rect == frame_) return;
    frame_ = rect;
    emit frameChanged();
    update();
}

void CropFrameItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF& f = frame_;

    QPainterPath dimming;
    // A point inside both rectangles is crossed twice and counts as outside, so the fill leaves
    // the frame clear and darkens the rest of the image.
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(imageRect_);
    dimming.addRect(f);
    painter->fillPath(dimming, QColor::fromRgbF(0, 0, 0, 0.58f));

    QPen grid(QColor::fromRgbF(1, 1, 1, 0.35f), 0.5);
    painter->setPen(grid);
    for (int i = 1; i <= 2; ++i) {
        // A frame starting at 30 and 300 wide gets its upright lines at 130 and 230.
        const double x = f.left() + f.width() * i / 3;
        const double y = f.top() + f.height() * i / 3;
        painter->drawLine(QPointF(x, f.top()), QPointF(x, f.bottom()));
        painter->drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
    }

    const QColor bright = QuorvelPalette::color("paperBright");
    painter->setPen(QPen(bright, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(f);

    // Each mark: two arms of 14 points from the corner along its edges, into the frame.
    painter->setPen(QPen(bright, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const struct {
        QPointF corner;
        double sx;
        double sy;
    } marks[] = {{f.topLeft(), 1, 1}, {f.topRight(), -1, 1}, {f.bottomLeft(), 1, -1}, {f.bottomRight(), -1, -1}};
    for (const auto& mark : marks) {
        // The signs turn the arms inward: a top right corner at (200, 0) gives (200, 14), (200,
        // 0), (186, 0). One polyline through the corner lets the mitre join make it sharp.
        const QPointF points[] = {mark.corner + QPointF(0, 14 * mark.sy), mark.corner,
                                  mark.corner + QPointF(14 * mark.sx, 0)};
        painter->drawPolyline(points, 3);
    }
}

}  // namespace quorvel
