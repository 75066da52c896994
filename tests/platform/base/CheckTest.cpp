/*
 * Pins the check macro in both build modes: active, it evaluates its condition once and aborts on
 * false; switched off, it leaves the condition unevaluated.
 */
#include "platform/base/Check.hpp"

#include <gtest/gtest.h>

namespace {

int evaluations = 0;

bool counted(bool value) {
    ++evaluations;
    return value;
}

}  // namespace

#if QUORVEL_CHECKS_ACTIVE

TEST(CheckDeathTest, ABrokenRuleNamesItselfAndAborts) {
    // The threadsafe style re-executes the test binary for the death test's child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(QUORVEL_CHECK(counted(1 + 1 == 3)), "internal check failed: counted\\(1 \\+ 1 == 3\\)");
}

TEST(Check, AKeptRuleIsEvaluatedOnceAndPasses) {
    evaluations = 0;
    QUORVEL_CHECK(counted(true));
    EXPECT_EQ(evaluations, 1);
}

#else

TEST(Check, SwitchedOffTheRuleIsNeverEvaluated) {
    evaluations = 0;
    QUORVEL_CHECK(counted(false));
    EXPECT_EQ(evaluations, 0);
}

#endif
