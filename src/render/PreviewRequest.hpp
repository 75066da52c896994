#pragma once
// The small shared pieces around a canvas's preview scheduler: the request record, the
// process-wide revision counter that stamps every request, and the scheduler's outcome
// for a preview that did not finish.
#include "platform/base/Uuid.hpp"

#include <cstdint>
#include <mutex>
#include <string>

namespace quorvel {

enum class PreviewThermalPolicy { fixed, reduceWhenHot };

struct PreviewRequest {
    Uuid sourceID;                // the photo being previewed
    std::uint64_t revision = 0;   // larger is newer
    double sizeBudget = 0;        // long edge in pixels
    double deadline = 0;          // seconds before the request counts as late
    PreviewThermalPolicy thermalPolicy = PreviewThermalPolicy::fixed;
    double issuedAt = 0;          // system uptime in seconds

    // All six fields equal; the doubles compare numerically, so a NaN field is never equal.
    bool operator==(const PreviewRequest&) const = default;
};

// Stamps requests with unique, strictly increasing revisions across every canvas and
// thread; the first revision of a counter is 1.
class RevisionCounter {
public:
    std::uint64_t next();
    // The process's counter.
    static RevisionCounter& shared();

private:
    std::mutex lock_;
    std::uint64_t value_ = 0;
};

// Why a preview did not arrive. Equal when the same case with the same message.
struct PreviewIncomplete {
    enum class Kind { failed, superseded, cancelled };
    Kind kind = Kind::cancelled;
    std::string message;  // failed only

    static PreviewIncomplete failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static PreviewIncomplete superseded() { return {Kind::superseded, {}}; }
    static PreviewIncomplete cancelled() { return {Kind::cancelled, {}}; }
    bool operator==(const PreviewIncomplete&) const = default;
};

}  // namespace quorvel
