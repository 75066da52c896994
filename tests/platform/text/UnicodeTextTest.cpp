#include "platform/text/TextLocale.hpp"
#include "platform/text/UnicodeText.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {
const char* const kFamily = "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // one ZWJ sequence
}

TEST(UnicodeText, CanonicalEquivalenceAfterBytes) {
    struct Case { std::string a, b; bool equal; };
    const Case cases[] = {
        {"Caf\u00E9", "Cafe\u0301", true},        // precomposed vs combining acute
        {"\u212B", "\u00C5", true},               // angstrom sign vs A with ring
        {"q\u0307\u0323", "q\u0323\u0307", true}, // combining marks in either order
        {"Cafe", "Caf\u00E9", false},
        {"\xff", "\xfe", false},                  // both read as U+FFFD; bytes differ
        {"a\xff", "a\xff", true},
    };
    for (const auto& c : cases) EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00E9");
}

TEST(UnicodeText, GraphemesCountAndCutWholeClusters) {
    struct Case { std::string text; size_t count; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"Cafe\u0301", 4},
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},  // two flags
        {"\U0001F44D\U0001F3FD", 1},                        // thumbs up with skin tone
        {kFamily, 1},
        {"\r\n", 1},
        {"\u1100\u1161\u11AB", 1},                          // decomposed Hangul syllable
    };
    for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;

    const std::string mixed = std::string("Cafe\u0301") + kFamily + "!";
    EXPECT_EQ(prefixGraphemes(mixed, 0), "");
    EXPECT_EQ(prefixGraphemes(mixed, 3), "Caf");
    EXPECT_EQ(prefixGraphemes(mixed, 4), "Cafe\u0301");
    EXPECT_EQ(prefixGraphemes(mixed, 5), std::string("Cafe\u0301") + kFamily);
    EXPECT_EQ(prefixGraphemes(mixed, 6), mixed);
    EXPECT_EQ(prefixGraphemes(mixed, 99), mixed);
}

TEST(UnicodeText, CaseMappingIgnoresTheUserLocale) {
    setTextLocale("tr_TR");
    EXPECT_EQ(lowercased("TITLE \u00C0"), "title \u00E0");  // not the Turkish dotless i
    setTextLocale("");
    EXPECT_EQ(caseFolded("Stra\u00DFe"), caseFolded("STRASSE"));
    EXPECT_EQ(caseFolded("\u03A3\u03C2"), "\u03C3\u03C3");
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAndLineBreaksOnly) {
    struct Case { std::string text, trimmed; };
    const Case cases[] = {
        {" \t\n\r a  b \u00A0\u2028\u3000\u0085", "a  b"},
        {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not white space
        {"   ", ""},
        {" \xff ", "\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmedWhitespaceAndNewlines(c.text), c.trimmed) << c.text;
}

TEST(UnicodeText, TrimsWhiteSpaceButKeepsLineBreaks) {
    struct Case { std::string text, trimmed; };
    const Case cases[] = {
        {" \t\u00A0\u3000 a  b \u2002\t", "a  b"},
        {"\n a \n", "\n a \n"},            // a line break ends the trim at either end
        {" \r\n x", "\r\n x"},
        {"\u2028a\u0085", "\u2028a\u0085"},  // line and next-line separators are line breaks
        {"   ", ""},
        {" \xff ", "\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmedWhitespace(c.text), c.trimmed) << c.text;
}
