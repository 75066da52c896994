/*
 * Reads time as seconds in a double, either from the steady clock or from a mutex-guarded number
 * that is moved by hand.
 */
#include "platform/concurrency/Clock.hpp"

#include <chrono>

namespace quorvel {

double SteadyClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SteadyClock& SteadyClock::shared() {
    static SteadyClock clock;
    return clock;
}

double FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void FakeClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) now_ += seconds;
}

void FakeClock::advanceTo(double time) {
    std::lock_guard lock(mutex_);
    // At 5.0, a call with 3.0 changes nothing and one with 7.0 sets 7.0.
    if (time > now_) now_ = time;
}

}  // namespace quorvel
