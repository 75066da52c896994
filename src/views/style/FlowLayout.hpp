#pragma once
// The chip rows' wrapping layout: pure measuring and placing, shared by the QML item.
#include <optional>
#include <vector>

namespace quorvel {

struct FlowSize {
    double width = 0;
    double height = 0;
    bool operator==(const FlowSize&) const = default;
};

struct FlowPlacement {
    double x = 0;
    double y = 0;
    double proposedWidth = 0;  // the item's width, at most the bounds' width
    double height = 0;
    bool operator==(const FlowPlacement&) const = default;
};

struct FlowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The size the items need: wrapping against `proposedWidth` (none: one row). The width is the
// proposal when given, else the widest row without its trailing spacing.
FlowSize flowMeasure(const std::vector<FlowSize>& items, double horizontalSpacing, double verticalSpacing,
                     std::optional<double> proposedWidth);

// Top-leading corners row by row inside `bounds`; a row's first item never wraps.
std::vector<FlowPlacement> flowPlace(const std::vector<FlowSize>& items, double horizontalSpacing,
                                     double verticalSpacing, FlowBounds bounds);

}  // namespace quorvel
