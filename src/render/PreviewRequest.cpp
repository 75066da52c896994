/*
 * Hands out revisions under a lock, with one shared counter built on first use.
 */
#include "render/PreviewRequest.hpp"

namespace quorvel {

std::uint64_t RevisionCounter::next() {
    std::lock_guard lock(lock_);
    return ++value_;
}

RevisionCounter& RevisionCounter::shared() {
    static RevisionCounter counter;
    return counter;
}

}  // namespace quorvel
