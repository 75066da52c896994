// The grid's column arithmetic and the rule that the grid state's column count is written only
// when it changes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <string>
#include <vector>

#include "appmodel/GridViewState.hpp"
#include "views/library/GridColumns.hpp"

namespace quorvel::testing {
namespace {

TEST(GridColumns, CountAndWidthOverWidthsAndSizes) {
    struct Case {
        std::string label;
        double width;
        double size;
        std::int64_t count;
        double cellWidth;
    };
    // The padding takes 36 of the width and 18 separates the cells. At 900 and 185, 864 remains;
    // four cells and three gaps need 794, five would need 997, so four share 864 - 54 and get
    // 202.5 each. "One short of two" drops to a single column, whose width is then capped at 1.4 *
    // 200 = 280.
    const std::vector<Case> cases = {
        {"four columns", 900, 185, 4, (864.0 - 54) / 4},
        {"one column", 400, 320, 1, 364},
        {"eleven columns", 1600, 120, 11, (1564.0 - 180) / 11},
        {"cells capped at 1.4 x size", 900, 600, 1, 840},
        {"exactly two fit", 36 + 2 * 200 + 18, 200, 2, 200},
        {"one short of two", 36 + 2 * 200 + 17, 200, 1, 280},
        {"padding only", 36, 185, 1, 1},
        {"before the first layout", 0, 185, 1, 1},
        {"narrower than the padding", 20, 120, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const GridColumns g = gridColumns(c.width, c.size);
        EXPECT_EQ(g.count, c.count);
        EXPECT_NEAR(g.cellWidth, c.cellWidth, 1e-9);
        // The cells and their spacing fit the usable width, so item `count` starts row two.
        const auto n = static_cast<double>(g.count);
        // The usable width is floored at 1, as in the rows no wider than the padding, where the
        // one cell is 1 wide.
        EXPECT_LE(n * g.cellWidth + 18 * (n - 1), std::max(c.width - 36, 1.0) + 1e-9);
        EXPECT_GT(g.cellWidth, 0);
    }
}

// A row shows when part of its cells, not just its spacing, lies inside the viewport. From 100 to
// 230, row 0 has ended at 100 and row 2 starts at 240, which leaves items 4 to 7. Starting at 99
// brings row 0 back.
TEST(GridColumns, CellsInsideTheViewport) {
    struct Case {
        std::string label;
        double top;
        double height;
        std::int64_t count;
        std::int64_t first;
        std::int64_t last;  // first - 1: none
    };
    // Four columns, cells 100 tall on a pitch of 120 (20 of row spacing).
    const std::vector<Case> cases = {
        {"top rows", 0, 250, 40, 0, 11},
        {"a row's spacing only is not showing", 100, 130, 40, 4, 7},
        {"a sliver of a cell counts", 99, 30, 40, 0, 7},
        {"the bottom edge on a row's start", 0, 240, 40, 0, 7},
        {"short last row", 1100, 500, 38, 36, 37},
        {"scrolled past the end", 5000, 300, 38, 0, -1},
        {"above the first row (top margin)", -18, 100, 40, 0, 3},
        {"no photos", 0, 300, 0, 0, -1},
        {"no height yet", 0, 0, 40, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const IndexRange range = visibleIndexRange(c.top, c.height, 4, 100, 120, c.count);
        // For an empty result only `empty()` is checked; its ends are not fixed by this test.
        if (c.last < c.first) {
            EXPECT_TRUE(range.empty());
            continue;
        }
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

TEST(GridColumns, CountWrittenOnlyWhenItChanges) {
    // One state runs through all the steps, so each step depends on the count left by the one
    // before and their order matters.
    GridViewState state;
    QSignalSpy writes(&state, &GridViewState::columnCountChanged);
    struct Step {
        std::string label;
        double width;
        double size;
        std::int64_t count;
        // The running total of signals since the start, not those of this step.
        qsizetype writes;
    };
    // The state starts at four columns, the count for 900 at 185.
    const std::vector<Step> steps = {
        {"first layout, same count", 900, 185, 4, 0},
        {"resize within the band", 950, 185, 4, 0},
        {"resize to five columns", 1200, 185, 5, 1},
        {"same width again", 1200, 185, 5, 1},
        {"larger thumbnails", 1200, 320, 3, 2},
        {"squeezed to the padding", 36, 320, 1, 3},
        {"zero width keeps one", 0, 320, 1, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        updateColumnCount(state, s.width, s.size);
        EXPECT_EQ(state.columnCount(), s.count);
        EXPECT_EQ(writes.size(), s.writes);
    }
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
