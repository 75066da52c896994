#include "views/library/GridColumns.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/GridViewState.hpp"

namespace quorvel {

namespace {
constexpr double padding = 18;  // each side of the grid
constexpr double spacing = 18;  // between columns
}  // namespace

GridColumns gridColumns(double width, double size) {
    const double usable = std::max(width - 2 * padding, 1.0);
    const double quotient = std::trunc((usable + spacing) / (size + spacing));
    // The quotient is bounded by the width, so it fits; NaN or below one becomes one column.
    const auto count = quotient >= 1 ? static_cast<std::int64_t>(quotient) : std::int64_t{1};
    const double columns = static_cast<double>(count);
    const double fitted = (usable - spacing * (columns - 1)) / columns;
    return {count, std::min(fitted, 1.4 * size)};
}

IndexRange visibleIndexRange(double top, double height, std::int64_t columns, double cellHeight, double pitch,
                             std::int64_t count) {
    if (count <= 0 || columns <= 0 || !(pitch > 0) || !(height > 0) || !(cellHeight > 0)) return {};
    const double bottom = top + height;
    const double rows = std::ceil(static_cast<double>(count) / static_cast<double>(columns));
    // The first row whose cell ends below the top, the last that starts above the bottom.
    double first = std::max(std::floor(top / pitch), 0.0);
    if (first * pitch + cellHeight <= top) first += 1;
    const double last = std::min(std::ceil(bottom / pitch) - 1, rows - 1);
    if (!(first <= last)) return {};
    const auto firstRow = static_cast<std::int64_t>(first);
    const auto lastRow = static_cast<std::int64_t>(last);
    return {firstRow * columns, std::min((lastRow + 1) * columns, count) - 1};
}

void updateColumnCount(GridViewState& state, double width, double size) {
    state.setColumnCount(gridColumns(width, size).count);
}

}  // namespace quorvel
