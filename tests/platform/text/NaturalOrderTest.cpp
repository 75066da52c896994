/*
 * Checks file-name ordering two ways: by comparing pairs of names directly and by comparing sort
 * keys made beforehand. Both read digit runs as numbers and take their letter order from the text
 * locale. That locale is shared state, so each test sets it before it sorts or makes a key.
 */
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
    // "002" counts as 2, so the three names numbered 2 are split by what follows the digits:
    // space, then full stop, then letter.
    const std::vector<std::string> expected{"a.jpg", "B.jpg", "\u00C9t\u00E9.jpg", "IMG_2 copy.jpg", "IMG_2.jpg",
                                            "IMG_002a.jpg", "img_3.jpg", "IMG_10.jpg"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(naturalCompare("Caf\u00E9", "Cafe\u0301"), 0);
    EXPECT_NE(naturalCompare("img_2", "IMG_2"), 0);  // case breaks the tie: a stable order
    setTextLocale("");
}

TEST(NaturalOrder, SortKeysIgnoreCaseButNotAccents) {
    setTextLocale("en_US");
    const std::string img2 = naturalSortKey("IMG_2.jpg"), img3 = naturalSortKey("img_3.jpg"),
                      img10 = naturalSortKey("IMG_10.jpg");
    EXPECT_LT(img2, img3);
    EXPECT_LT(img3, img10);
    EXPECT_EQ(naturalSortKey("b.jpg"), naturalSortKey("B.jpg"));  // a stable sort keeps their order
    EXPECT_EQ(naturalSortKey("Caf\u00E9"), naturalSortKey("Cafe\u0301"));
    EXPECT_LT(naturalSortKey("Cafe"), naturalSortKey("Caf\u00E9"));
    // Keys follow the locale that is current when they are made.
    setTextLocale("sv_SE");
    // Swedish treats ä as a letter of its own after z, where English files it under a.
    EXPECT_LT(naturalSortKey("z"), naturalSortKey("\u00E4"));
    setTextLocale("");
}
