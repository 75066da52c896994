/*
 * Measures and places items left to right, starting a new row when the next item would cross the
 * right edge. Both functions walk the items with the same wrap rule, so a height measured for a
 * width fits the rows placed in that width; a change to one rule belongs in the other too.
 */
#include "views/style/FlowLayout.hpp"

#include <algorithm>
#include <limits>

namespace quorvel {

FlowSize flowMeasure(const std::vector<FlowSize>& items, double horizontalSpacing, double verticalSpacing,
                     std::optional<double> proposedWidth) {
    // With no proposal the limit is infinite, so the wrap test never succeeds.
    const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0, y = 0, rowHeight = 0, maxX = 0;
    for (const auto& item : items) {
        // With widths 40, 40, 40, spacing 10 and limit 100, the second item ends at 90 and stays;
        // the third would end at 140 and wraps.
        if (x > 0 && x + item.width > maxWidth) {
            y += rowHeight + verticalSpacing;
            x = 0;
            rowHeight = 0;
        }
        x += item.width + horizontalSpacing;
        rowHeight = std::max(rowHeight, item.height);
        maxX = std::max(maxX, x - horizontalSpacing);
    }
    return {proposedWidth ? *proposedWidth : maxX, y + rowHeight};
}

std::vector<FlowPlacement> flowPlace(const std::vector<FlowSize>& items, double horizontalSpacing,
                                     double verticalSpacing, FlowBounds bounds) {
    std::vector<FlowPlacement> placements;
    placements.reserve(items.size());
    const double maxX = bounds.x + bounds.width;
    double x = bounds.x, y = bounds.y, rowHeight = 0;
    for (const auto& item : items) {
        if (x > bounds.x && x + item.width > maxX) {
            x = bounds.x;
            y += rowHeight + verticalSpacing;
            rowHeight = 0;
        }
        // Only the reported width is capped; the wrap test and the advance of x use the item's
        // full width.
        placements.push_back({x, y, std::min(bounds.width, item.width), item.height});
        x += item.width + horizontalSpacing;
        rowHeight = std::max(rowHeight, item.height);
    }
    return placements;
}

}  // namespace quorvel
