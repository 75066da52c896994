/*
 * Reads the system clocks and converts between Date's seconds since 2001 and ISO-8601 text. Both
 * directions go through Unix seconds, split into a day number for the civil-calendar functions and
 * a second within that day. hasISO8601Form bounds both, so text that parses can also be written,
 * though without its fraction.
 */
#include "platform/base/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstddef>

namespace quorvel {

Date Date::now() {
    using namespace std::chrono;
    const double s = duration<double>(system_clock::now().time_since_epoch()).count();
    return fromSecondsSince1970(s);
}

double monotonicSeconds() {
    using namespace std::chrono;
    // The clock's epoch is unspecified, so only the difference between two readings means
    // something.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Date::iso8601() const {
    // Outside the span the year has no four-digit form.
    if (!hasISO8601Form()) return {};
    // The range test above keeps this cast defined, as NaN or a huge double has no integer value.
    const auto unix = static_cast<std::int64_t>(std::floor(secondsSince1970()));
    // Floor division: the seconds before 1970 belong to the day that starts before them.
    const std::int64_t days = (unix >= 0 ? unix : unix - 86399) / 86400;
    // Stays within 0 to 86399 before 1970 too: -0.5 floors to -1, which is day -1 and second
    // 86399, or 1969-12-31T23:59:59Z.
    const auto secondOfDay = static_cast<int>(unix - days * 86400);
    const CivilDay civil = civilFromDays(days);
    std::string out(20, '0');
    // Fills the field from its last digit backwards, so short values get leading zeros.
    const auto put = [&out](std::size_t at, std::size_t width, std::int64_t value) {
        for (std::size_t i = width; i-- > 0; value /= 10) out[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, civil.year);
    out[4] = '-';
    put(5, 2, civil.month);
    out[7] = '-';
    put(8, 2, civil.day);
    out[10] = 'T';
    put(11, 2, secondOfDay / 3600);
    out[13] = ':';
    put(14, 2, secondOfDay / 60 % 60);
    out[16] = ':';
    put(17, 2, secondOfDay % 60);
    out[19] = 'Z';
    return out;
}

namespace {
// Leaves `out` untouched on failure and returns false when the text is too short.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
}  // namespace

std::optional<Date> Date::fromISO8601(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The length test must come before the separators are indexed.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // The month has to be in range before daysInMonth uses it as a table index.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    size_t pos = 19;
    double fraction = 0.0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        double scale = 0.1;
        const size_t start = pos;
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            fraction += (s[pos] - '0') * scale;
            scale /= 10.0;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '+' ? 1 : -1;
        int oh, om;
        if (!digits(s, pos + 1, 2, oh)) return std::nullopt;
        size_t mpos = pos + 3;
        if (mpos < s.size() && s[mpos] == ':') ++mpos;
        if (!digits(s, mpos, 2, om) || oh > 23 || om > 59) return std::nullopt;
        // Subtracted further down to reach UTC: +02:00 gives 7200, so 12:00:00 there is 10:00:00Z.
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos = mpos + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // An impossible day (Feb 30) is refused, and so is a leap second that would carry into the
    // next day; one inside a day counts as the next minute's first second.
    if (d > daysInMonth(y, mo)) return std::nullopt;
    // 12:30:60 gives 45060, the same as 12:31:00, while 23:59:60 gives 86400 and is refused.
    const std::int64_t secondOfDay = std::int64_t{h} * 3600 + mi * 60 + se;
    if (secondOfDay >= 86400) return std::nullopt;
    const std::int64_t t = daysFromCivil(y, mo, d) * 86400 + secondOfDay;
    const Date date = fromSecondsSince1970(static_cast<double>(t) - offsetSeconds + fraction);
    if (!date.hasISO8601Form()) return std::nullopt;
    return date;
}

}  // namespace quorvel
