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

}  // namespace
}  // namespace quorvel
