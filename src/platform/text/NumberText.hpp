#pragma once
// Numbers as text. The plain forms never depend on the locale (reports, JSON, file names:
// always "." and no grouping); formatLocalized is for texts shown to people.
#include <string>

namespace quorvel {

// Shortest text that reads back as the same double ("0.1", "2", "1e+21", "-0", "nan", "inf").
std::string formatShortest(double value);
// Exactly `digits` fraction digits, halves away from zero ("2.68" for 2.675, "1" for 0.5 at 0);
// a result that rounds to zero is written without a minus sign.
std::string formatFixed(double value, int digits);
// By the text locale, with grouping, at most `maxFractionDigits` and at least `minFractionDigits`
// fraction digits, halves away from zero: 2.8 -> "2.8" (en) or "2,8" (de), 0.5 -> "0.5".
std::string formatLocalized(double value, int maxFractionDigits, int minFractionDigits = 0);

}  // namespace quorvel
