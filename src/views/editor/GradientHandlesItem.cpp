/*
 * Paints the dashed guide and its two handles from the bound properties. Any property change emits
 * the shared changed signal, which schedules a repaint. The line goes first so that the handles
 * cover its ends.
 */
#include "views/editor/GradientHandlesItem.hpp"

#include <QPainter>
#include <QPen>

namespace quorvel {

namespace {

constexpr double kLineWidth = 1.5;
constexpr double kHandleDiameter = 14;
constexpr double kRingWidth = 2;

void drawHandle(QPainter& painter, QPointF centre, const QColor& fill, const QColor& ring) {
    const double r = kHandleDiameter / 2;
    // The shadow: black at 0.6, radius 2, 1 down, as two soft rings under the handle.
    painter.setPen(Qt::NoPen);
    // The larger ring is drawn first and the smaller over it, so the black adds up towards the
    // middle: 0.3 at the rim, about 0.51 inside.
    for (int i = 2; i >= 1; --i) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
        painter.drawEllipse(centre + QPointF(0, 1), r + i, r + i);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(ring, kRingWidth));
    // A pen straddles its path, so the radius is cut by half the ring: 7 - 1 = 6, and the outer
    // edge lands at 7, keeping the handle 14 across.
    painter.drawEllipse(centre, r - kRingWidth / 2, r - kRingWidth / 2);
}

}  // namespace

GradientHandlesItem::GradientHandlesItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &GradientHandlesItem::changed, this, [this] { update(); });
}

void GradientHandlesItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen line(lineColor_, kLineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dashes in pen widths: 5 drawn and 4 gap in points.
    line.setDashPattern({5 / kLineWidth, 4 / kLineWidth});
    line.setDashOffset(0);
    painter->setPen(line);
    painter->drawLine(start_, end_);
    drawHandle(*painter, start_, startFill_, ringColor_);
    drawHandle(*painter, end_, endFill_, ringColor_);
}

}  // namespace quorvel
