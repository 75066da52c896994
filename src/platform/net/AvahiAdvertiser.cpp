#include "platform/net/AvahiAdvertiser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <optional>

namespace quorvel {

// Everything below but `start`, `stop` and the destructor runs on Avahi's poll thread (or
// inside avahi_client_new, on the caller's), which holds the poll lock while it calls us.
class AvahiAdvertiser::Impl {
public:
    explicit Impl(std::chrono::milliseconds retryInterval) : retryInterval_(retryInterval) {}
    ~Impl() { stop(); }

    void start(const std::string& type, const std::string& name, std::uint16_t port, StateCallback onState) {
        stop();
        type_ = type;
        name_ = name;
        port_ = port;
        onState_ = std::move(onState);
        poll_ = avahi_threaded_poll_new();
        if (poll_ == nullptr) {
            report(AdvertiserState::failed, "Avahi could not make its event loop.");
            return;
        }
        connect();
        if (avahi_threaded_poll_start(poll_) < 0) {
            report(AdvertiserState::failed, "Avahi could not start its event loop.");
            freeClient();
            avahi_threaded_poll_free(poll_);
            poll_ = nullptr;
        }
    }

    void stop() {
        if (poll_ != nullptr) avahi_threaded_poll_stop(poll_);  // joins the poll thread
        if (retry_ != nullptr) {
            const AvahiPoll* api = avahi_threaded_poll_get(poll_);
            api->timeout_free(retry_);
            retry_ = nullptr;
        }
        freeClient();
        if (poll_ != nullptr) avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        onState_ = {};
        last_.reset();
    }

private:
    // A new client. Where even the system bus is missing, AVAHI_CLIENT_NO_FAIL cannot help:
    // the attempt is repeated every few seconds, so a daemon that starts later is still found.
    void connect() {
        int error = 0;
        // The state callback can run inside avahi_client_new, before `client_` is assigned;
        // it works on the client it is given.
        client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientChanged, this, &error);
        if (client_ != nullptr) return;
        if (error != AVAHI_ERR_NO_DAEMON) {
            report(AdvertiserState::failed, std::string("Avahi is not available: ") + avahi_strerror(error) + ".");
            return;
        }
        report(AdvertiserState::waiting, noDaemon);
        const AvahiPoll* api = avahi_threaded_poll_get(poll_);
        timeval when{};
        avahi_elapse_time(&when, static_cast<unsigned>(retryInterval_.count()), 0);
        if (retry_ != nullptr) {
            api->timeout_update(retry_, &when);
        } else {
            retry_ = api->timeout_new(api, &when, retryNow, this);
        }
    }

    static void retryNow(AvahiTimeout* /*timeout*/, void* context) { static_cast<Impl*>(context)->connect(); }

    void freeClient() {
        // Frees the entry group with it.
        if (client_ != nullptr) avahi_client_free(client_);
        client_ = nullptr;
        group_ = nullptr;
    }

    // Repeats of the same state are not passed on (a retry every few seconds says nothing new).
    void report(AdvertiserState state, std::string reason, std::string name = {}) {
        AdvertiserStatus status{state, std::move(reason), std::move(name)};
        if (last_ && last_->state == status.state && last_->reason == status.reason && last_->name == status.name)
            return;
        last_ = status;
        if (onState_) onState_(status);
    }

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* context) {
        auto* self = static_cast<Impl*>(context);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->publish(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is being (re)registered; our record follows once it runs.
            if (self->group_ != nullptr) avahi_entry_group_reset(self->group_);
            self->report(AdvertiserState::waiting, "The mDNS host name is being registered.");
            break;
        case AVAHI_CLIENT_CONNECTING:
            self->report(AdvertiserState::waiting, noDaemon);
            break;
        case AVAHI_CLIENT_FAILURE:
            if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                // The daemon went away: a fresh client waits for it to come back.
                self->report(AdvertiserState::waiting, "The Avahi daemon stopped.");
                self->freeClient();
                self->connect();
            } else {
                self->report(AdvertiserState::failed, std::string(avahi_strerror(avahi_client_errno(client))) + ".");
            }
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context) {
        auto* self = static_cast<Impl*>(context);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->report(AdvertiserState::registered, {}, self->name_);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self->rename();
            self->publish(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->report(AdvertiserState::failed,
                         std::string(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))) + ".");
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }

    void rename() {
        char* alternative = avahi_alternative_service_name(name_.c_str());
        if (alternative != nullptr) {
            name_ = alternative;
            avahi_free(alternative);
        }
    }

    void publish(AvahiClient* client) {
        if (group_ == nullptr) group_ = avahi_entry_group_new(client, groupChanged, this);
        if (group_ == nullptr) {
            report(AdvertiserState::failed, std::string(avahi_strerror(avahi_client_errno(client))) + ".");
            return;
        }
        avahi_entry_group_reset(group_);
        if (name_.empty()) {
            const char* host = avahi_client_get_host_name(client);
            name_ = host != nullptr && *host != '\0' ? host : "Mac";
        }
        // Each collision at add time takes the next alternative; Avahi's names are finite in
        // practice, the bound only guards against a daemon that refuses every name.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int added = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                            AvahiPublishFlags(0), name_.c_str(), type_.c_str(),
                                                            nullptr, nullptr, port_, nullptr);
            if (added == AVAHI_ERR_COLLISION) {
                rename();
                continue;
            }
            if (added < 0) {
                report(AdvertiserState::failed, std::string(avahi_strerror(added)) + ".");
                return;
            }
            if (const int committed = avahi_entry_group_commit(group_); committed < 0) {
                report(AdvertiserState::failed, std::string(avahi_strerror(committed)) + ".");
            }
            return;
        }
        report(AdvertiserState::failed, "No free service name was found.");
    }

    static constexpr const char* noDaemon = "The Avahi daemon is not running.";

    std::chrono::milliseconds retryInterval_;
    std::string type_;
    std::string name_;
    std::uint16_t port_ = 0;
    StateCallback onState_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    AvahiTimeout* retry_ = nullptr;
    std::optional<AdvertiserStatus> last_;
};

AvahiAdvertiser::AvahiAdvertiser(std::chrono::milliseconds retryInterval)
    : impl_(std::make_unique<Impl>(retryInterval)) {}
AvahiAdvertiser::~AvahiAdvertiser() = default;

void AvahiAdvertiser::start(const std::string& type, const std::string& name, std::uint16_t port,
                            StateCallback onState) {
    impl_->start(type, name, port, std::move(onState));
}

void AvahiAdvertiser::stop() { impl_->stop(); }

}  // namespace quorvel
