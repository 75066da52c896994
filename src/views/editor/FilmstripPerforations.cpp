/*
 * Computes the hole rectangles from the item's size and paints them. A change of width or height
 * emits holesChanged, which both refreshes the bound holeCount and schedules the repaint.
 */
#include "views/editor/FilmstripPerforations.hpp"

#include <QPainter>
#include <QPainterPath>

#include "views/style/QuorvelPalette.hpp"

namespace quorvel {

FilmstripPerforations::FilmstripPerforations(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &FilmstripPerforations::holesChanged);
    connect(this, &FilmstripPerforations::holesChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, &FilmstripPerforations::holesChanged);
}

std::vector<QRectF> FilmstripPerforations::holes(double width, double height) {
    std::vector<QRectF> out;
    // Written as negated comparisons so that a NaN size also gives no holes.
    if (!(width > 8) || !(height > 0)) return out;
    // A width of 50 gives x = 8, 26 and 44, so six holes; the last pair reaches 54 and is cut by
    // the item's edge.
    for (double x = 8; x < width; x += 18) {
        out.emplace_back(x, 5, 10, 6);
        out.emplace_back(x, height - 11, 10, 6);
    }
    return out;
}

void FilmstripPerforations::paint(QPainter* painter) {
    QColor fill = QuorvelPalette::color("hairline");
    fill.setAlphaF(0.8f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    for (const QRectF& hole : holes(width(), height())) painter->drawRoundedRect(hole, 1.5, 1.5);
}

}  // namespace quorvel
