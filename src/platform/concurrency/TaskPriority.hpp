#pragma once

namespace quorvel {

// Work the user is waiting for (previews) goes before background work (saves, scans).
enum class TaskPriority { userInitiated, utility };

}  // namespace quorvel
