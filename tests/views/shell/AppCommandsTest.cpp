// The menu commands' own procedures: zooming out by levels and the rating titles.
#include <gtest/gtest.h>

#include "views/shell/AppCommands.hpp"

namespace quorvel::testing {
namespace {

TEST(AppCommandsTest, ZoomOutStepsDownTheLevelsThenFits) {
    struct Case {
        const char* label;
        double scale;
        bool fit;
        std::optional<double> next;
    };
    const Case cases[] = {
        {"1.5 goes to 1", 1.5, false, 1.0},
        {"1 fits", 1.0, false, std::nullopt},
        {"1.05 fits", 1.05, false, std::nullopt},
        {"2.03 is not above 2 by enough", 2.03, false, 1.5},
        {"2.06 goes to 2", 2.06, false, 2.0},
        {"far above the top level", 16.0, false, 8.0},
        {"8 goes to 6", 8.0, false, 6.0},
        {"a fitted image stays", 3.0, true, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AppCommands::zoomOutScale(c.scale, c.fit), c.next);
    }
}

TEST(AppCommandsTest, RatingTitles) {
    EXPECT_EQ(AppCommands::ratingTitle(0), QStringLiteral("No Rating (0)"));
    EXPECT_EQ(AppCommands::ratingTitle(1), QStringLiteral("\u2605 (1)"));
    EXPECT_EQ(AppCommands::ratingTitle(3), QStringLiteral("\u2605\u2605\u2605 (3)"));
    EXPECT_EQ(AppCommands::ratingTitle(5), QStringLiteral("\u2605\u2605\u2605\u2605\u2605 (5)"));
}

}  // namespace
}  // namespace quorvel::testing
