/*
 * Lifts the soft limit only when it is below the hard one; a result of 0 means the limit could not
 * be read.
 */
#include "platform/net/DescriptorLimit.hpp"

#include <sys/resource.h>

namespace quorvel {

std::uint64_t raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace quorvel
