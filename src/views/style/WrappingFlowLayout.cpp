/*
 * Turns changes to the spacings, the children or the width into polish requests, so several
 * changes before a frame cost one layout pass. That pass, updatePolish, measures the visible
 * children, publishes the implicit size and then places them.
 */
#include "views/style/WrappingFlowLayout.hpp"

#include "views/style/FlowLayout.hpp"

namespace quorvel {

WrappingFlowLayout::WrappingFlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void WrappingFlowLayout::setHorizontalSpacing(qreal spacing) {
    if (spacing == horizontalSpacing_) return;
    horizontalSpacing_ = spacing;
    emit spacingChanged();
    polish();
}

void WrappingFlowLayout::setVerticalSpacing(qreal spacing) {
    if (spacing == verticalSpacing_) return;
    verticalSpacing_ = spacing;
    emit spacingChanged();
    polish();
}

void WrappingFlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        // The layout reads implicit sizes and visibility, so a change to one of them on a child
        // needs a new pass.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void WrappingFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The pass itself can change the height through the implicit size, and wrapping depends on the
    // width, so a height change asks for no new pass.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void WrappingFlowLayout::updatePolish() {
    std::vector<QQuickItem*> items;
    std::vector<FlowSize> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) continue;
        items.push_back(child);
        sizes.push_back({child->implicitWidth(), child->implicitHeight()});
    }
    const FlowSize unbounded = flowMeasure(sizes, horizontalSpacing_, verticalSpacing_, std::nullopt);
    // An explicit width counts even at 0; otherwise width() is used once it is positive, which
    // includes one that came from the implicit width.
    const bool hasWidth = widthValid() || width() > 0;
    const FlowSize measured = flowMeasure(sizes, horizontalSpacing_, verticalSpacing_,
                                          hasWidth ? std::optional<double>(width()) : std::nullopt);
    // The implicit width comes from the unbounded measure, so a narrow item still reports the
    // width it would like; the height belongs to the width in use.
    setImplicitSize(unbounded.width, measured.height);
    const double boundsWidth = hasWidth ? width() : unbounded.width;
    const auto placements = flowPlace(sizes, horizontalSpacing_, verticalSpacing_, {0, 0, boundsWidth, measured.height});
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setPosition({placements[i].x, placements[i].y});
        items[i]->setSize({placements[i].proposedWidth, placements[i].height});
    }
}

}  // namespace quorvel
