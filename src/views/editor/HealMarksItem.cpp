/*
 * Draws what HealOverlayLogic currently holds, keeping no drawing state of its own. Four of the
 * logic's signals schedule a repaint, and paint then reads spots, stroke, brush radius and hover
 * point afresh. Layers go from bottom to top: stored spots, the stroke, the brush ring.
 */
#include "views/editor/HealMarksItem.hpp"

#include <QPainter>

#include "views/editor/HealOverlayLogic.hpp"
#include "views/style/QuorvelPalette.hpp"

namespace quorvel {
namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

HealMarksItem::HealMarksItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

QObject* HealMarksItem::logicObject() const { return logic_; }

void HealMarksItem::setLogicObject(QObject* logic) {
    auto* overlay = qobject_cast<HealOverlayLogic*>(logic);
    if (overlay == logic_) return;
    // Connections to the old logic go before the pointer is replaced; otherwise that logic, if
    // still alive, would keep repainting this item.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    logic_ = overlay;
    if (logic_) {
        for (auto changed : {&HealOverlayLogic::strokeChanged, &HealOverlayLogic::hoverChanged,
                             &HealOverlayLogic::geometryChanged, &HealOverlayLogic::spotsChanged}) {
            connections_.push_back(connect(logic_, changed, this, [this] { update(); }));
        }
    }
    emit logicChanged();
    update();
}

void HealMarksItem::paint(QPainter* painter) {
    if (!logic_) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // One radius serves both the stroke's marks and the ring, so resizing the brush also resizes
    // marks already made in the current stroke.
    const double r = logic_->brushRadius();
    const double w = width();
    const double h = height();
    const QColor amber = QuorvelPalette::color("amber");
    const QColor paperBright = QuorvelPalette::color("paperBright");
    // The stored spots: outlines only, light on a dark edge so they read on any picture.
    painter->setBrush(Qt::NoBrush);
    for (const HealSpotMark& mark : logic_->spotMarks()) {
        // The 2.5 wide dark line lies under the 1 wide dashed light one and shows 0.75 on either
        // side, as well as through the gaps.
        painter->setPen(QPen(withAlpha(Qt::black, 0.55), 2.5));
        painter->drawEllipse(mark.centre, mark.radius, mark.radius);
        painter->setPen(QPen(withAlpha(paperBright, 0.85), 1, Qt::DashLine));
        painter->drawEllipse(mark.centre, mark.radius, mark.radius);
    }
    for (const QPointF& p : logic_->strokePoints()) {
        // Stroke points are fractions of the image, so they follow a resize: (0.5, 0.25) on 800 x
        // 600 lands at (400, 150). Spot marks and the hover point are already in the item's
        // coordinates and are not scaled.
        const QPointF centre(p.x() * w, p.y() * h);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(amber, 0.22));
        painter->drawEllipse(centre, r, r);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(paperBright, 0.9), 1));
        painter->drawEllipse(centre, r, r);
    }
    if (logic_->ringVisible()) {
        const QPointF centre = logic_->hoverPoint();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(Qt::black, 0.6), 2.5));
        painter->drawEllipse(centre, r, r);
        painter->setPen(QPen(withAlpha(paperBright, 0.95), 1.2));
        painter->drawEllipse(centre, r, r);
    }
}

}  // namespace quorvel
