#include "platform/base/Date.hpp"
#include "platform/base/Rounding.hpp"
#include "platform/base/Uuid.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

TEST(Date, ConvertsBetweenEpochsExactly) {
    const Date d(7.25e8 + 0.5);
    EXPECT_EQ(Date::fromSecondsSince1970(d.secondsSince1970()), d);
    EXPECT_EQ(Date::fromSecondsSince1970(978307200.0).secondsSinceReferenceDate, 0.0);
    EXPECT_EQ(Date::fromMillisecondsSince1970(978307200500.0).secondsSinceReferenceDate, 0.5);
}

TEST(Date, ISO8601RoundTripAndForms) {
    const auto d = Date::fromISO8601("2024-05-01T12:34:56Z");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->iso8601(), "2024-05-01T12:34:56Z");
    EXPECT_EQ(Date::fromISO8601("2024-05-01T14:34:56+02:00"), d);
    EXPECT_EQ(Date::fromISO8601("2024-05-01T12:34:56.750Z")->secondsSinceReferenceDate,
              d->secondsSinceReferenceDate + 0.75);
    // Fractions are dropped toward the past, also before 1970.
    EXPECT_EQ(Date::fromSecondsSince1970(-0.5).iso8601(), "1969-12-31T23:59:59Z");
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
    const Date first = Date::fromSecondsSince1970(Date::kISO8601EarliestSince1970);
    const Date end = Date::fromSecondsSince1970(Date::kISO8601EndSince1970);
    const double nan = std::numeric_limits<double>::quiet_NaN();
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
    for (const char* outside : {"0000-12-31T23:59:59Z", "0001-01-01T00:30:00+01:00", "9999-12-31T23:30:00-01:00"})
        EXPECT_FALSE(Date::fromISO8601(outside)) << outside;
}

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
    EXPECT_EQ(u.bytes[6] >> 4, 4);
    const auto p = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(Uuid::parse("G621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}
