#pragma once
// The smart trip import runner as the application model sees it: a progress text that the
// sidebar shows while a run is going, and a signal after each change of it. The runner itself
// (its analysis operation, two analyses at a time, chunks of 25 photos) implements this
// interface; until it lands, InertSmartTripImport stands in and never runs.
//
// Threading: the progress is read and changed on the main executor's thread only, and the
// signal is sent there, after the new text is stored.
#include <optional>
#include <string>

#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class SmartTripImport {
public:
    virtual ~SmartTripImport() = default;

    // Nothing while no run is going.
    virtual const std::optional<std::string>& progress() const = 0;

    // Empties the photos waiting for analysis, then cancels the running task when there is
    // one; the progress text is left to the run, which clears it when it ends. A runner with
    // nothing queued has nothing to stop.
    virtual void stopAnalysis() {}

    // Sent after every assignment of the progress text.
    Signal<> progressDidChange;
};

// Has no analysis to run: no progress, ever.
class InertSmartTripImport final : public SmartTripImport {
public:
    const std::optional<std::string>& progress() const override { return progress_; }

private:
    std::optional<std::string> progress_;
};

}  // namespace quorvel
