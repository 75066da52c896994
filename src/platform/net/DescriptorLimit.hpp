#pragma once
// The process's limit on open descriptors. The usual soft limit (1,024) is small for a photo
// library that keeps files, thumbnails and the database open at once, and a peer that opens
// many connections must not push the program's own file opens over it.
#include <cstdint>

namespace quorvel {

// Raises the soft limit on open descriptors to the hard limit; returns the soft limit in force
// afterwards (unchanged when it cannot be raised). Called once at start-up.
std::uint64_t raiseDescriptorLimit();

}  // namespace quorvel
