/*
 * Pins the text that numbers turn into. The shortest and fixed forms must come out the same under
 * any locale, so they run under German, which would show a decimal comma. The localized form takes
 * its separators from the locale set just before the call.
 */
#include "platform/text/NumberText.hpp"
#include "platform/text/TextLocale.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

TEST(NumberText, PlainFormsAreLocaleIndependent) {
    setTextLocale("de_DE");  // must not matter
    const std::pair<double, const char*> shortest[] = {
        {0.1, "0.1"}, {2.0, "2"}, {0.1 + 0.2, "0.30000000000000004"}, {-1.5e-7, "-1.5e-07"}, {1e21, "1e+21"}};
    for (const auto& [v, text] : shortest) EXPECT_EQ(formatShortest(v), text);
    struct Fixed { double v; int digits; const char* text; };
    // Halves round away from zero on the decimal digits: the double for 2.675 lies slightly below
    // it, yet gives 2.68. A result of zero drops its minus sign.
    const Fixed fixed[] = {
        {2.675, 2, "2.68"}, {0.5, 0, "1"}, {-0.5, 0, "-1"}, {2.5, 0, "3"}, {-0.001, 2, "0.00"},
        {-0.0, 1, "0.0"}, {1234567.891, 1, "1234567.9"}, {3, 3, "3.000"}, {1e300, 0, nullptr}};
    for (const auto& f : fixed) {
        const std::string text = formatFixed(f.v, f.digits);
        if (f.text) EXPECT_EQ(text, f.text) << f.v;
        else EXPECT_EQ(text.size(), 301u);
    }
    setTextLocale("");
}

TEST(NumberText, LocalizedFormsFollowTheTextLocale) {
    struct Case { const char* locale; double v; int maxDigits, minDigits; const char* text; };
    const Case cases[] = {
        {"en_US", 2.8, 1, 0, "2.8"},   {"en_US", 0.5, 1, 0, "0.5"},  {"en_US", 2.0, 1, 0, "2"},
        {"en_US", 2.25, 1, 0, "2.3"},  {"en_US", -2.25, 1, 0, "-2.3"}, {"en_US", 2.0, 1, 1, "2.0"},
        {"en_US", 1234.5, 1, 0, "1,234.5"}, {"de_DE", 2.8, 1, 0, "2,8"}, {"de-DE", 1234.5, 1, 0, "1.234,5"},
    };
    for (const auto& c : cases) {
        setTextLocale(c.locale);
        EXPECT_EQ(formatLocalized(c.v, c.maxDigits, c.minDigits), c.text) << c.locale << " " << c.v;
    }
    // The last case set "de-DE", so the hyphen is stored as an underscore.
    EXPECT_EQ(textLocale(), "de_DE");
    setTextLocale("");
}
