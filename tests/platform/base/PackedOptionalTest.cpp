/*
 * Checks an optional that takes no more room than its value yet behaves like std::optional for
 * doubles and dates. Since there is no space for a separate flag, the risk lies in a real value
 * being taken for absent, so NaNs, infinities, zero and the reference date are each stored and
 * must read as present.
 */
#include "platform/base/PackedOptional.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace quorvel;

// A std::optional<double> needs a flag besides the value and is therefore larger.
static_assert(sizeof(PackedOptional<double>) == sizeof(double));
static_assert(sizeof(PackedOptional<Date>) == sizeof(Date));

TEST(PackedOptional, ReadsLikeAnOptionalDouble) {
    const PackedOptional<double> absent;
    const PackedOptional<double> zero = 0.0;
    const PackedOptional<double> two = 2;
    EXPECT_FALSE(absent);
    EXPECT_TRUE(zero.has_value());
    EXPECT_EQ(absent, std::nullopt);
    EXPECT_EQ(absent, std::optional<double>());
    EXPECT_NE(absent, zero);
    EXPECT_NE(absent, 0.0);
    EXPECT_EQ(zero, -0.0) << "-0 equals 0, as in std::optional";
    EXPECT_EQ(two, 2.0);
    EXPECT_EQ(two, std::optional<double>(2));
    EXPECT_EQ(*two, 2.0);
    EXPECT_EQ(absent.value_or(2.8), 2.8);
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);
    EXPECT_EQ(std::optional<double>(two), std::optional<double>(2.0));
    // An empty optional must arrive as absent, not as a zero.
    EXPECT_EQ(PackedOptional<double>(std::optional<double>()), absent);

    PackedOptional<double> changed = two;
    changed.reset();
    EXPECT_EQ(changed, absent);
}

// Every double stays a present value, so a non-finite number still reaches the encoders that
// refuse it instead of turning into "absent".
TEST(PackedOptional, KeepsEveryNonFiniteValueAsPresent) {
    // A NaN with a chosen payload, written as bits because arithmetic gives no control over the
    // payload.
    const double reserved = std::bit_cast<double>(0x7FF8'0000'A85E'4701ull);
    struct Case {
        const char* label;
        double value;
    };
    for (const Case& c : {Case{"quiet NaN", std::numeric_limits<double>::quiet_NaN()},
                          Case{"NaN with the reserved bits", reserved},
                          Case{"infinity", std::numeric_limits<double>::infinity()},
                          Case{"minus infinity", -std::numeric_limits<double>::infinity()}}) {
        SCOPED_TRACE(c.label);
        const PackedOptional<double> v = c.value;
        ASSERT_TRUE(v.has_value());
        // Only the kind of number is compared, because a NaN never equals itself; its payload is
        // left open here.
        EXPECT_EQ(std::isnan(*v), std::isnan(c.value));
        EXPECT_EQ(std::isinf(*v), std::isinf(c.value));
        EXPECT_EQ(PackedOptional<double>(std::optional<double>(c.value)).has_value(), true);
    }
    // Both sides are present, so the comparison falls to the doubles, where NaN differs from NaN;
    // two absent values do compare equal.
    EXPECT_NE(PackedOptional<double>(std::numeric_limits<double>::quiet_NaN()),
              PackedOptional<double>(std::numeric_limits<double>::quiet_NaN()))
        << "a NaN equals nothing, as in std::optional";
}

TEST(PackedOptional, HoldsDates) {
    const Date day = Date::fromSecondsSince1970(1'750'000'000);
    const PackedOptional<Date> absent;
    const PackedOptional<Date> set = day;
    EXPECT_FALSE(absent);
    EXPECT_EQ(set, day);
    EXPECT_EQ(set->secondsSince1970(), 1'750'000'000);
    EXPECT_EQ(absent.value_or(Date(5)), Date(5));
    EXPECT_EQ(set, std::optional<Date>(day));
    EXPECT_NE(set, std::optional<Date>());
    // Date(0) is stored as 0.0, which must not be confused with absent.
    EXPECT_EQ(PackedOptional<Date>(Date(0)), Date(0)) << "the reference date itself is a value";
}
