#pragma once
// QUORVEL_CHECK(condition): an internal rule that must hold ("runs on the main executor's
// thread", "the transaction belongs to this store"). Broken, it names the rule and where it
// was checked on stderr and aborts, so a test run stops at the fault instead of carrying the
// damage further.
//
// Active when the build defines QUORVEL_CHECKS=1 (the CMake option QUORVEL_CHECKS, on in
// every test build of scripts/test, the sanitizer pass included). Otherwise the condition is
// compiled but never evaluated, so it may be as costly as a rule needs: keep it free of side
// effects. Failures that input can cause are errors or results, never checks.

namespace quorvel::base::detail {

[[noreturn]] void checkFailed(const char* condition, const char* file, int line) noexcept;

}  // namespace quorvel::base::detail

#if defined(QUORVEL_CHECKS) && QUORVEL_CHECKS
#define QUORVEL_CHECKS_ACTIVE 1
#define QUORVEL_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::quorvel::base::detail::checkFailed(#condition, __FILE__, __LINE__))
#else
#define QUORVEL_CHECKS_ACTIVE 0
#define QUORVEL_CHECK(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
