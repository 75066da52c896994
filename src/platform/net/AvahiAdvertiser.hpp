#pragma once
// The Advertiser on Avahi (avahi-client over D-Bus), with a poll thread of its own.
//
// A missing daemon is a state, not an error: the client is made with AVAHI_CLIENT_NO_FAIL,
// reports `waiting` and registers once a daemon appears (or reappears after a restart). A
// name taken by another host is replaced by Avahi's alternative name ("Name #2"). No TXT
// record is published. Where there is no system bus at all, `waiting` is reported too and a
// new client is tried every 5 seconds. `failed` carries Avahi's reason for anything else.
#include "platform/net/Advertiser.hpp"

#include <chrono>
#include <memory>

namespace quorvel {

class AvahiAdvertiser final : public Advertiser {
public:
    explicit AvahiAdvertiser(std::chrono::milliseconds retryInterval = std::chrono::seconds(5));
    ~AvahiAdvertiser() override;
    AvahiAdvertiser(const AvahiAdvertiser&) = delete;
    AvahiAdvertiser& operator=(const AvahiAdvertiser&) = delete;

    void start(const std::string& type, const std::string& name, std::uint16_t port, StateCallback onState) override;
    void stop() override;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel
