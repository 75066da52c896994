// The failure path of QUORVEL_CHECK.
#include "platform/base/Check.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorvel::base::detail {

void checkFailed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: internal check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace quorvel::base::detail
