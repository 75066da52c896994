#pragma once
// The one internal date type: seconds since 2001-01-01 00:00:00 UTC as a double, so a
// value read and written back in the same form is bit-identical. Other forms are
// converted at the edges.
#include <compare>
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

// Monotonic seconds for measuring durations; unrelated to wall-clock time.
double monotonicSeconds();

}  // namespace quorvel
