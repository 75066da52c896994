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

void updateColumnCount(GridViewState& state, double width, double size) {
    state.setColumnCount(gridColumns(width, size).count);
}

}  // namespace quorvel
