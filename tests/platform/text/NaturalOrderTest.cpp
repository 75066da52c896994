#include "platform/text/NaturalOrder.hpp"
#include "platform/text/TextLocale.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quorvel;

TEST(NaturalOrder, SortsNamesTheWayAFileManagerDoes) {
    setTextLocale("en_US");
    std::vector<std::string> names{"IMG_10.jpg", "img_3.jpg", "IMG_2.jpg", "IMG_2 copy.jpg", "a.jpg", "B.jpg",
                                   "\u00C9t\u00E9.jpg", "IMG_002a.jpg"};
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return naturalLess(a, b); });
    const std::vector<std::string> expected{"a.jpg", "B.jpg", "\u00C9t\u00E9.jpg", "IMG_2 copy.jpg", "IMG_2.jpg",
                                            "IMG_002a.jpg", "img_3.jpg", "IMG_10.jpg"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(naturalCompare("Caf\u00E9", "Cafe\u0301"), 0);
    EXPECT_NE(naturalCompare("img_2", "IMG_2"), 0);  // case breaks the tie: a stable order
    setTextLocale("");
}
