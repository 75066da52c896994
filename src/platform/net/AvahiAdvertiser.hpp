#pragma once
// The Advertiser on Avahi (avahi-client over D-Bus), with a poll thread of its own.
//
// A missing daemon is a state, not an error: the client is made with AVAHI_CLIENT_NO_FAIL,
// reports `waiting` and registers once a daemon appears (or reappears after a restart). A
// name taken by another host is replaced by Avahi's alternative name ("Name #2"). No TXT
// record is published. Where there is no system bus at all, `failed` is reported with
// Avahi's reason.
#include "platform/net/Advertiser.hpp"

#include <memory>

namespace quorvel {

class AvahiAdvertiser final : public Advertiser {
public:
    AvahiAdvertiser();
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
