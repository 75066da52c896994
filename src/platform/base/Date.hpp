#pragma once
// The one internal date type: seconds since 2001-01-01 00:00:00 UTC as a double, so a
// value read and written back in the same form is bit-identical. Other forms are
// converted at the edges.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct Date {
    // Seconds between 1970-01-01 and 2001-01-01 (UTC).
    static constexpr double kUnixToReference = 978307200.0;

    double secondsSinceReferenceDate = 0.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSince2001) : secondsSinceReferenceDate(secondsSince2001) {}

    static constexpr Date fromSecondsSince1970(double s) { return Date(s - kUnixToReference); }
    static constexpr Date fromMillisecondsSince1970(double ms) { return Date(ms / 1000.0 - kUnixToReference); }
    constexpr double secondsSince1970() const { return secondsSinceReferenceDate + kUnixToReference; }
    constexpr double millisecondsSince1970() const { return secondsSince1970() * 1000.0; }

    // Wall-clock now.
    static Date now();

    // The span ISO-8601 text with a four-digit year can hold: 0001-01-01T00:00:00Z up to, not
    // including, 10000-01-01T00:00:00Z, in seconds since 1970.
    static constexpr double kISO8601EarliestSince1970 = -62135596800.0;
    static constexpr double kISO8601EndSince1970 = 253402300800.0;
    // Whether iso8601() can write this date (false for NaN and infinities too).
    constexpr bool hasISO8601Form() const {
        const double s = secondsSince1970();
        return s >= kISO8601EarliestSince1970 && s < kISO8601EndSince1970;
    }

    // "2024-05-01T12:00:00Z": UTC, whole seconds (fractions are truncated toward the past).
    // "" for a date without that form (see hasISO8601Form); writers refuse those first.
    std::string iso8601() const;
    // Accepts "YYYY-MM-DDTHH:MM:SSZ", optional fractional seconds, and "+HH:MM"/"-HH:MM"
    // offsets; anything else gives nothing, as does a date that iso8601() could not write
    // back (an offset can move year 0001 or 9999 outside the four-digit span).
    static std::optional<Date> fromISO8601(std::string_view text);

    constexpr Date operator+(double seconds) const { return Date(secondsSinceReferenceDate + seconds); }
    constexpr double operator-(Date other) const { return secondsSinceReferenceDate - other.secondsSinceReferenceDate; }
    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date& o) const { return secondsSinceReferenceDate == o.secondsSinceReferenceDate; }
};

// Proleptic Gregorian calendar days, counted from 1970-01-01 (negative before it), for any
// year; year 0 is 1 BC. Plain arithmetic, the same answers as timegm and gmtime_r in UTC.
struct CivilDay {
    std::int64_t year = 1970;
    int month = 1;  // 1...12
    int day = 1;    // 1...31

    bool operator==(const CivilDay&) const = default;
};
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Years counted from March, so the leap day ends a year; eras of 400 years repeat exactly.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;                               // 0...399
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0...365
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;    // 0...146096
    return era * 146097 + dayOfEra - 719468;
}
constexpr CivilDay civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;                                             // 0...146096
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0...399
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0...365
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;                                        // 0...11, from March
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return CivilDay{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
constexpr bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
constexpr int daysInMonth(std::int64_t year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Monotonic seconds for measuring durations; unrelated to wall-clock time.
double monotonicSeconds();

}  // namespace quorvel
