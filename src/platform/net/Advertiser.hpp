#pragma once
// Announces a TCP service on the local network (DNS-SD), so the phone app finds the computer
// without typing an address. Injected at construction: AvahiAdvertiser in the program,
// NullAdvertiser in tests and on machines without mDNS.
//
// Threads: `start` and `stop` are called from one thread (the owner's). The state callback
// runs on the advertiser's own thread, or inside `start`; it must do no more than hand the
// state to its owner's thread, and must not call `start` or `stop`. After `stop` returns no
// callback runs.
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

enum class AdvertiserState {
    registered,  // the name is announced
    waiting,     // no mDNS daemon yet, or the daemon is busy; announced when it can be
    failed,      // given up; `reason` says why
};

struct AdvertiserStatus {
    AdvertiserState state = AdvertiserState::waiting;
    std::string reason;  // empty when registered
    std::string name;    // the name announced (after any collision rename), when registered
};

class Advertiser {
public:
    using StateCallback = std::function<void(const AdvertiserStatus&)>;

    virtual ~Advertiser() = default;

    // Announces `port` under the service `type` ("_quorvel._tcp") and `name`; an empty name
    // takes the host's name, as the system would. Replaces an earlier announcement.
    virtual void start(const std::string& type, const std::string& name, std::uint16_t port,
                       StateCallback onState) = 0;
    // Withdraws the announcement. Idempotent.
    virtual void stop() = 0;
};

// Announces nothing and reports nothing.
class NullAdvertiser final : public Advertiser {
public:
    void start(const std::string&, const std::string&, std::uint16_t, StateCallback) override {}
    void stop() override {}
};

}  // namespace quorvel
