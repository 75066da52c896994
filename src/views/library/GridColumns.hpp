#pragma once
// The library grid's column count and column width for a scroll-area width and a thumbnail
// size, both in points. The grid is padded 18 on each side and spaces columns by 18.
#include <cstdint>

namespace quorvel {

class GridViewState;

struct GridColumns {
    std::int64_t count = 1;  // at least 1
    double cellWidth = 0;    // never wider than 1.4 x the thumbnail size
};

// The widest layout of columns at least `size` wide (a narrower cell when even one does not
// fit). A width of 0 before the first layout, or 36 and less, gives one column.
GridColumns gridColumns(double width, double size);

// The indices of the cells at least partly inside a viewport. `top` and `height` are in the
// coordinates of the rows (row r starts at r x pitch; its cell is `cellHeight` tall, the rest
// of the pitch is row spacing). Empty (last < first) when no cell shows.
struct IndexRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
    bool empty() const { return last < first; }
};
IndexRange visibleIndexRange(double top, double height, std::int64_t columns, double cellHeight, double pitch,
                             std::int64_t count);

// Stores the column count for `width` and `size` in the grid state when it differs, so a resize
// within one column band disturbs no observer.
void updateColumnCount(GridViewState& state, double width, double size);

}  // namespace quorvel
