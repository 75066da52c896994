/*
 * Checks that ASCII lowercasing changes the letters A to Z and nothing else, so UTF-8 sequences
 * and bytes above 0x7F come through as they were.
 */
#include "platform/base/AsciiText.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(AsciiTextTest, LowersOnlyAsciiLetters) {
    const struct {
        const char* label;
        std::string_view input;
        std::string expected;
    } cases[] = {
        {"letters", "IMG_0001.CR3", "img_0001.cr3"},
        {"already lower", "dng", "dng"},
        {"digits and punctuation", "A-Z@[`{", "a-z@[`{"},
        {"UTF-8 stays", "\xC3\x89T\xC3\x89.JPG", "\xC3\x89t\xC3\x89.jpg"},
        {"bytes a Latin-1 locale would lower", "\xC0\xDE", "\xC0\xDE"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(asciiLowercased(c.input), c.expected);
    }
    // Evaluated at compile time, which also keeps asciiLower constexpr; '@' (0x40) lies just below
    // 'A' (0x41).
    static_assert(asciiLower('Q') == 'q' && asciiLower('q') == 'q' && asciiLower('@') == '@');
}

}  // namespace
}  // namespace quorvel
