/*
 * Checks Date and its ISO 8601 text, the calendar functions, the rounding helpers and Uuid text. A
 * Date counts seconds in a double from 1 January 2001 UTC, and most inputs here are chosen so that
 * shifting them to or from 1970 loses no bits. The calendar and ISO tests take timegm and gmtime_r
 * as their reference: days and fields are computed both ways, compared with the C library, then
 * written as text and read back. Uuid parsing is probed with near misses of the hyphenated form.
 */
#include "platform/base/Date.hpp"
#include "platform/base/Rounding.hpp"
#include "platform/base/Uuid.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

using namespace quorvel;

TEST(Date, ConvertsBetweenEpochsExactly) {
    // The half second is a power of two, so the value and its shifted form are both exact in a
    // double and plain equality is fair.
    const Date d(7.25e8 + 0.5);
    EXPECT_EQ(Date::fromSecondsSince1970(d.secondsSince1970()), d);
    // 978307200 is the number of seconds from the start of 1970 to the start of 2001, so it must
    // land on zero.
    EXPECT_EQ(Date::fromSecondsSince1970(978307200.0).secondsSinceReferenceDate, 0.0);
    EXPECT_EQ(Date::fromMillisecondsSince1970(978307200500.0).secondsSinceReferenceDate, 0.5);
}

TEST(Date, ISO8601RoundTripAndForms) {
    const auto d = Date::fromISO8601("2024-05-01T12:34:56Z");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->iso8601(), "2024-05-01T12:34:56Z");
    // 14:34:56 at two hours ahead of UTC is 12:34:56 UTC, the same instant as d; the offset itself
    // is not kept.
    EXPECT_EQ(Date::fromISO8601("2024-05-01T14:34:56+02:00"), d);
    EXPECT_EQ(Date::fromISO8601("2024-05-01T12:34:56.750Z")->secondsSinceReferenceDate,
              d->secondsSinceReferenceDate + 0.75);
    // Fractions are dropped toward the past, also before 1970.
    EXPECT_EQ(Date::fromSecondsSince1970(-0.5).iso8601(), "1969-12-31T23:59:59Z");
    // In turn: nothing, no time, no zone, a day February lacks, text after the zone, and a
    // thirteenth month.
    for (const char* bad : {"", "2024-05-01", "2024-05-01T12:34:56", "2024-02-30T00:00:00Z",
                            "2024-05-01T12:34:56Zjunk", "2024-13-01T00:00:00Z"})
        EXPECT_FALSE(Date::fromISO8601(bad)) << bad;
}

TEST(Date, ISO8601FormCoversTheYears1To9999Only) {
    struct Case {
        const char* name;
        Date date;
        const char* text;  // "" when the date has no ISO-8601 form
    };
    // The range is half open: first is the earliest second that has a text, while end is the first
    // instant of year 10000 and has none.
    const Date first = Date::fromSecondsSince1970(Date::kISO8601EarliestSince1970);
    const Date end = Date::fromSecondsSince1970(Date::kISO8601EndSince1970);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The half-second steps probe both edges: end - 0.5 still floors into the last second of 9999,
    // while first - 0.5 floors into year 0. The huge values and NaN must give an empty text too.
    for (const Case& c : {Case{"first second", first, "0001-01-01T00:00:00Z"},
                          Case{"last second, with a fraction", end + -0.5, "9999-12-31T23:59:59Z"},
                          Case{"before year 1", first + -0.5, ""},
                          Case{"year 10000", end, ""},
                          Case{"the year 12110", Date::fromMillisecondsSince1970(3.2e14), ""},
                          Case{"1e300 ms", Date::fromMillisecondsSince1970(1e300), ""},
                          Case{"NaN", Date(nan), ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.date.hasISO8601Form(), *c.text != '\0');
        EXPECT_EQ(c.date.iso8601(), c.text);
    }
    // The reader takes back exactly what the writer can write.
    EXPECT_EQ(Date::fromISO8601("0001-01-01T00:00:00Z"), first);
    EXPECT_EQ(Date::fromISO8601("9999-12-31T23:59:59Z"), end + -1.0);
    // The limit applies to the UTC instant, not to the digits as written: 00:30 at +01:00 is 23:30
    // of the day before, in year 0, and 23:30 at -01:00 is already 00:30 in year 10000.
    for (const char* outside : {"0000-12-31T23:59:59Z", "0001-01-01T00:30:00+01:00", "9999-12-31T23:30:00-01:00"})
        EXPECT_FALSE(Date::fromISO8601(outside)) << outside;
}

namespace {

// The C library's reading of a UTC calendar time, the reference the arithmetic must match.
std::int64_t libcSeconds(std::int64_t year, int month, int day, int hour, int minute, int second) {
    // Zeroed first so that the fields not set below, such as tm_isdst, hold a defined value.
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, so 2024-02 becomes 124 and 1.
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC whatever the local zone, and it carries fields out of range:
    // 12:00:60 comes back as 12:01:00, which the leap-second row further down relies on.
    return static_cast<std::int64_t>(timegm(&tm));
}

// Takes whole days since 1970, negative before it, and asks for the date at that day's midnight
// UTC.
CivilDay libcDay(std::int64_t days) {
    const auto t = static_cast<std::time_t>(days * 86400);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The year is widened to 64 bits before 1900 is added, which also fits the type of the
    // CivilDay field without narrowing.
    return CivilDay{std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

TEST(Date, CalendarArithmeticAgreesWithTheCLibrary) {
    struct Case {
        const char* name;
        std::int64_t year;
        int month, day, hour, minute, second;
    };
    for (const Case& c : {
             Case{"the epoch", 1970, 1, 1, 0, 0, 0},
             Case{"the day before the epoch", 1969, 12, 31, 23, 59, 59},
             Case{"the reference date", 2001, 1, 1, 0, 0, 0},
             Case{"leap day of a year divisible by 400", 2000, 2, 29, 12, 0, 0},
             Case{"leap day of 2024", 2024, 2, 29, 23, 59, 59},
             Case{"the day after a leap day", 2024, 3, 1, 0, 0, 0},
             Case{"no leap day in 1900", 1900, 3, 1, 0, 0, 0},
             Case{"no leap day in 2100", 2100, 2, 28, 6, 30, 0},
             Case{"leap day of 1600", 1600, 2, 29, 0, 0, 1},
             Case{"the first ISO year", 1, 1, 1, 0, 0, 0},
             Case{"year 0, a leap year", 0, 2, 29, 10, 0, 0},
             Case{"year -1", -1, 12, 31, 23, 59, 59},
             Case{"leap day of year -4", -4, 2, 29, 0, 0, 0},
             Case{"far past", -100000, 3, 1, 4, 5, 6},
             Case{"farther past", -1000000, 1, 1, 0, 0, 0},
             Case{"the last ISO second", 9999, 12, 31, 23, 59, 59},
             Case{"year 10000", 10000, 1, 1, 0, 0, 0},
             Case{"far future", 292277, 12, 31, 23, 59, 59},
             Case{"leap day far ahead", 1000000, 2, 29, 1, 2, 3},
         }) {
        SCOPED_TRACE(c.name);
        const std::int64_t days = daysFromCivil(c.year, c.month, c.day);
        // The time of day is always added forward, also before 1970: 1969-12-31 is day -1, and
        // -86400 + 86399 gives -1 for its last second.
        EXPECT_EQ(days * 86400 + c.hour * 3600 + c.minute * 60 + c.second,
                  libcSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second));
        EXPECT_EQ(civilFromDays(days), (CivilDay{c.year, c.month, c.day}));
        EXPECT_EQ(civilFromDays(days), libcDay(days));
    }
    // Every day of 4,000 years around the ISO span, both ways.
    for (std::int64_t days = daysFromCivil(-1200, 1, 1); days <= daysFromCivil(2800, 1, 1); ++days) {
        // Compared with a plain if rather than an expectation per day, since the loop covers about
        // 1.46 million days; the first mismatch is reported and ends it.
        const CivilDay civil = civilFromDays(days);
        const CivilDay expected = libcDay(days);
        if (civil != expected || daysFromCivil(civil.year, civil.month, civil.day) != days ||
            civil.day > daysInMonth(civil.year, civil.month)) {
            ADD_FAILURE() << "day " << days << ": " << civil.year << "-" << civil.month << "-" << civil.day
                          << ", the C library gives " << expected.year << "-" << expected.month << "-" << expected.day;
            break;
        }
    }
}

TEST(Date, ISO8601ReadingIsBitIdenticalToTheCLibrarysAndWritesBackTheSameText) {
    struct Case {
        const char* text;
        std::int64_t year;
        int month, day, hour, minute, second;
        // Seconds ahead of UTC, to be subtracted from the written time: +04:30 is 16200, so
        // 05:00:00 becomes 00:30:00.
        int offsetSeconds;
        double fraction;
        const char* written;  // what iso8601() writes for the date read
    };
    for (const Case& c : {
             Case{"2024-02-29T12:34:56Z", 2024, 2, 29, 12, 34, 56, 0, 0.0, "2024-02-29T12:34:56Z"},
             Case{"2000-02-29T00:00:00Z", 2000, 2, 29, 0, 0, 0, 0, 0.0, "2000-02-29T00:00:00Z"},
             Case{"1969-12-31T23:59:59.999Z", 1969, 12, 31, 23, 59, 59, 0, 0.999, "1969-12-31T23:59:59Z"},
             Case{"1600-03-01T00:00:00.5Z", 1600, 3, 1, 0, 0, 0, 0, 0.5, "1600-03-01T00:00:00Z"},
             Case{"0001-01-01T00:00:00Z", 1, 1, 1, 0, 0, 0, 0, 0.0, "0001-01-01T00:00:00Z"},
             Case{"0001-01-01T05:00:00+04:30", 1, 1, 1, 5, 0, 0, 16200, 0.0, "0001-01-01T00:30:00Z"},
             Case{"0000-12-31T23:30:00-01:00", 0, 12, 31, 23, 30, 0, -3600, 0.0, "0001-01-01T00:30:00Z"},
             Case{"9999-12-31T23:59:59.25Z", 9999, 12, 31, 23, 59, 59, 0, 0.25, "9999-12-31T23:59:59Z"},
             Case{"2025-06-01T09:30:00.123456789+02:00", 2025, 6, 1, 9, 30, 0, 7200, 0.123456789,
                  "2025-06-01T07:30:00Z"},
             Case{"2024-06-30T12:00:60Z", 2024, 6, 30, 12, 0, 60, 0, 0.0, "2024-06-30T12:01:00Z"},
             Case{"2100-03-01T00:00:00-00:30", 2100, 3, 1, 0, 0, 0, -1800, 0.0, "2100-03-01T00:30:00Z"},
         }) {
        SCOPED_TRACE(c.text);
        const auto read = Date::fromISO8601(c.text);
        ASSERT_TRUE(read);
        // The very expression the reading made with timegm's answer.
        double fraction = 0.0, scale = 0.1;
        // Starts after the dot and stops at the first character that is no digit; without a dot
        // strchr gives null and the fraction stays 0. Adding digit by digit matters, because
        // parsing ".123456789" in one go could round to other last bits than the sum does.
        for (const char* p = std::strchr(c.text, '.'); p && *++p >= '0' && *p <= '9'; scale /= 10.0)
            fraction += (*p - '0') * scale;
        // Guards the table itself: the sum may differ from the decimal constant by rounding, so
        // this one comparison has a tolerance.
        EXPECT_NEAR(fraction, c.fraction, 1e-12);
        // The order of operations is part of the expectation: the offset comes off the whole
        // seconds first and the fraction is added last, as another order could round differently.
        const Date expected = Date::fromSecondsSince1970(
            static_cast<double>(libcSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second)) - c.offsetSeconds +
            fraction);
        // Comparing the bits is stricter than ==, which would let -0.0 pass for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read->secondsSinceReferenceDate),
                  std::bit_cast<std::uint64_t>(expected.secondsSinceReferenceDate));
        EXPECT_EQ(read->iso8601(), c.written);
        // Whole seconds written and read back are the same bits.
        const Date whole = Date::fromSecondsSince1970(std::floor(read->secondsSince1970()));
        // The floor matches the writer, which drops fractions toward the past, so the text holds
        // all there is of this date and nothing may be lost on the way back.
        const auto back = Date::fromISO8601(whole.iso8601());
        ASSERT_TRUE(back);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->secondsSinceReferenceDate),
                  std::bit_cast<std::uint64_t>(whole.secondsSinceReferenceDate));
    }
    // Days the calendar lacks, and a leap second that would carry into the next day.
    for (const char* bad : {"2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "2100-02-29T12:00:00Z",
                            "2024-04-31T00:00:00Z", "2024-12-31T23:59:60Z", "2024-06-30T23:59:60+02:00",
                            "2024-00-10T00:00:00Z", "2024-01-00T00:00:00Z"})
        EXPECT_FALSE(Date::fromISO8601(bad)) << bad;
}

// Whole seconds across the ISO span written by the arithmetic equal gmtime_r's fields.
TEST(Date, ISO8601WritingAgreesWithTheCLibrary) {
    // Both bounds are whole seconds, so the casts are exact. With steps of 86,153,147 seconds the
    // loop takes some 3,660 samples across the span.
    const std::int64_t first = static_cast<std::int64_t>(Date::kISO8601EarliestSince1970);
    const std::int64_t end = static_cast<std::int64_t>(Date::kISO8601EndSince1970);
    // A stride prime to the day's length, so the seconds of the day vary too.
    for (std::int64_t t = first; t < end; t += 86400 * 997 + 12347) {
        const auto tt = static_cast<std::time_t>(t);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        char expected[96];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        // The added 0.75 must vanish from the text, also before 1970: -10 + 0.75 is -9.25, which
        // floors back to -10.
        const std::string written = Date::fromSecondsSince1970(static_cast<double>(t) + 0.75).iso8601();
        if (written != expected) {
            ADD_FAILURE() << t << " writes " << written << ", the C library gives " << expected;
            break;
        }
        const auto read = Date::fromISO8601(written);
        // Exact comparison is fair here, since whole seconds of this size are far below 2^53.
        if (!read || read->secondsSince1970() != static_cast<double>(t)) {
            ADD_FAILURE() << written << " does not read back as " << t;
            break;
        }
    }
}

// Rounding halves to even, the usual floating-point mode, would give 2 for 2.5 and 0 for 0.5, so
// these inputs tell the two rules apart.
TEST(Rounding, HalvesGoAwayFromZero) {
    EXPECT_EQ(roundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(roundHalfAwayFromZero(0.5), 1.0);
    EXPECT_EQ(roundToInt64(1.5), 2);
}

TEST(Uuid, TextIsUpperCaseAndParsesAnyCase) {
    const Uuid u = Uuid::random();
    EXPECT_EQ(u.text().size(), 36u);
    EXPECT_EQ(Uuid::parse(u.lowercaseText()), u);
    // The high half of byte 6 carries the UUID version, and 4 marks a random one.
    EXPECT_EQ(u.bytes[6] >> 4, 4);
    const auto p = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(Uuid::parse("G621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}

TEST(Uuid, ParsesOnlyHexDigitsInTheHyphenatedForm) {
    const Uuid expected = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(expected.bytes[0], 0xE6);
    EXPECT_EQ(expected.bytes[15], 0x5F);
    EXPECT_EQ(Uuid::parse("e621E1f8-C36c-495A-93fC-0c247A3e6E5F"), expected);
    EXPECT_EQ(Uuid::parse("00000000-0000-0000-0000-000000000000"), Uuid{});
    EXPECT_EQ(Uuid::parse("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")->bytes[7], 0xFF);
    // Each text breaks one rule. Where the length is right, the characters next to the ranges 0-9,
    // A-F and a-f catch a comparison that is off by one, and the two-byte letter keeps the total
    // at 36 bytes so that the digit check has to refuse it.
    for (const char* bad : {
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5",    // 35 characters
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",  // 37
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",   // a hyphen one place early
             "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",   // another sign for a hyphen
             "E621E1F8-C36C-495A-93FC-0C247A3E6E-F",   // a hyphen where a digit goes
             "{621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",   // the letter after F
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5g",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5@",   // the sign before A
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5`",   // the sign before a
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5:",   // the sign after 9
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5/",   // the sign before 0
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5 ",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E\xC3\x9F",  // a two-byte letter
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad));
    }
    // The length is passed explicitly because a view made from the bare literal would end at the
    // NUL, leaving 35 characters and testing the length instead of the digit.
    EXPECT_FALSE(Uuid::parse(std::string_view("E621E1F8-C36C-495A-93FC-0C247A3E6E5\0", 36)));
}
