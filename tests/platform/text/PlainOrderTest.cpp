/*
 * Checks two strict orderings: names by code point, and dated names by date with the name order
 * deciding equal dates. Pairs are mostly tried both ways round, since a tie shows only when
 * neither side is less.
 */
#include "platform/text/DateNameOrder.hpp"
#include "platform/text/PlainOrder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(PlainOrderTest, OrdersByCodePointOfTheCanonicalForm) {
    struct Case {
        const char* label;
        std::string a, b;
        bool aBeforeB, bBeforeA;
    };
    // The canonical form compared is the composed one: decomposed, "été" would begin with a plain
    // e and sort before "zebra". Code points, not UTF-16 units, decide the camera emoji: its
    // surrogates would sort below U+FFFD.
    const Case cases[] = {
        {"upper case before lower case", "Zulu", "alpha", true, false},
        {"label order of two cards", "EOS_DIGITAL", "NO NAME", true, false},
        {"prefix first", "card", "card2", true, false},
        {"digits by code point, not by value", "card10", "card9", true, false},
        {"canonically equal forms tie", "caf\xC3\xA9", "cafe\xCC\x81", false, false},
        {"accented after every ASCII letter", "\xC3\xA9t\xC3\xA9", "zebra", false, true},
        {"beyond the basic plane after it", "\xF0\x9F\x93\xB7", "\xEF\xBF\xBD", false, true},
        {"equal texts tie", "NO NAME", "NO NAME", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(plainLess(c.a, c.b), c.aBeforeB);
        EXPECT_EQ(plainLess(c.b, c.a), c.bBeforeA);
    }
}

TEST(DateNameOrderTest, DateFirstThenNameInPlainOrder) {
    EXPECT_TRUE(lessByDateThenName(Date(1), "z.jpg", Date(2), "a.jpg"));
    EXPECT_FALSE(lessByDateThenName(Date(2), "a.jpg", Date(1), "z.jpg"));
    // With equal dates the names decide, character by character: "1" is below "9", so 10 precedes
    // 9.
    EXPECT_TRUE(lessByDateThenName(Date(1), "IMG_10.JPG", Date(1), "IMG_9.JPG"));
    EXPECT_TRUE(lessByDateThenName(Date(1), "Z.jpg", Date(1), "a.jpg"));
    EXPECT_FALSE(lessByDateThenName(Date(1), "a.jpg", Date(1), "a.jpg"));
    // Canonically equal names tie, so a stable sort keeps their order.
    EXPECT_FALSE(lessByDateThenName(Date(1), "caf\xC3\xA9", Date(1), "cafe\xCC\x81"));
    EXPECT_FALSE(lessByDateThenName(Date(1), "cafe\xCC\x81", Date(1), "caf\xC3\xA9"));
}

}  // namespace
}  // namespace quorvel
