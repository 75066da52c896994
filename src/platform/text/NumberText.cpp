/*
 * Turns doubles into text, either locale-free through std::to_chars or localized through cached
 * ICU formatters. The fallbacks form a chain: formatLocalized resorts to formatFixed when ICU
 * reports an error, and formatFixed to formatShortest when its buffer is too small.
 */
#include "platform/text/NumberText.hpp"

#include "platform/base/Rounding.hpp"
#include "platform/text/TextLocale.hpp"

#include <unicode/numberformatter.h>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

namespace quorvel {

std::string formatShortest(double value) {
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so the result needs no error
    // check.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string formatFixed(double value, int digits) {
    if (digits < 0) digits = 0;
    if (std::isfinite(value)) {
        // to_chars rounds the exact binary value, and 2.675 is stored slightly below that decimal,
        // so alone it would print 2.67; rounding first gives 2.68.
        const double scaled = value * std::pow(10.0, digits);
        // Beyond 2^52 a double has no fraction left to round.
        if (std::isfinite(scaled) && std::fabs(scaled) < 4503599627370496.0) value = roundToPlaces(value, digits);
        if (value == 0) value = 0;  // drops the sign of -0
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    // The largest doubles have 309 integer digits; with sign and point, 89 fraction digits still
    // fit.
    if (r.ec != std::errc()) return formatShortest(value);
    std::string out(buf, r.ptr);
    // A tiny negative value rounds to "-0.00"; write it without the sign.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string formatLocalized(double value, int maxFractionDigits, int minFractionDigits) {
    maxFractionDigits = std::max(0, maxFractionDigits);
    // std::clamp needs its bounds in order, hence the maximum is raised to 0 first; a minimum of 3
    // with a maximum of 1 becomes 1.
    minFractionDigits = std::clamp(minFractionDigits, 0, maxFractionDigits);
    // Formatters are costly to build: each thread keeps the ones it has used.
    using Key = std::tuple<std::string, int, int>;
    thread_local std::map<Key, icu::number::LocalizedNumberFormatter> formatters;
    Key key{textLocale(), maxFractionDigits, minFractionDigits};
    auto it = formatters.find(key);
    if (it == formatters.end()) {
        // Checked before inserting, so a thread holds at most 65 formatters; the next new key
        // empties the map and starts again.
        if (formatters.size() > 64) formatters.clear();
        auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(std::get<0>(key).c_str()))
                             .precision(icu::number::Precision::minMaxFraction(minFractionDigits, maxFractionDigits))
                             .roundingMode(UNUM_ROUND_HALFUP);
        it = formatters.emplace(std::move(key), std::move(formatter)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = it->second.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return formatFixed(value, maxFractionDigits);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace quorvel
