#pragma once
// What the AI Cull publishes while it runs and after it ended (AppModel's cullProgress and
// cullSummary).
#include <cstdint>
#include <optional>

namespace quorvel {

// Progress of the running AI Cull.
struct CullProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::int64_t blurry = 0;
    std::int64_t blinks = 0;
    bool operator==(const CullProgress&) const = default;
};

// Result of the last AI Cull.
struct CullSummary {
    std::int64_t analyzed = 0;
    std::int64_t picks = 0;
    std::int64_t rejected = 0;
    std::int64_t blurry = 0;
    std::int64_t blinks = 0;
    std::int64_t failed = 0;
    bool operator==(const CullSummary&) const = default;
};

using OptionalCullProgress = std::optional<CullProgress>;
using OptionalCullSummary = std::optional<CullSummary>;

}  // namespace quorvel
