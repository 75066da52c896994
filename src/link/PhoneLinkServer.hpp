#pragma once
// The listening end of the phone link as the rest of the program sees it: started at launch
// (it listens only when the user switched the link on, the user default
// "iPhoneSync.enabled"), a callback for each catalog photo that a received photo or recipe
// changed, and a signal after each change of its published state; and the kinds of original
// the link and the handoff folder take in. ListeningPhoneLinkServer (ListeningPhoneLinkServer.hpp)
// is the real one; InertPhoneLinkServer stands in where no link is wanted and never listens.
//
// Threading: used on the main executor's thread; the callback and the signal are sent there.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class PhoneLinkServer {
public:
    // "dng", "heic", "heif", "jpg", "jpeg": lower case, so a file's extension is lower-cased
    // before the lookup. Made once, on first use.
    static const std::set<std::string, std::less<>>& acceptedExtensions();

    using PhotoChanged = std::function<void(const Uuid&)>;

    virtual ~PhoneLinkServer() = default;

    // When the link is switched on and no listener exists: clears the library's leftover
    // partial files and starts listening; failures go to the server's status text. Otherwise
    // does nothing, so calling it again is harmless.
    virtual void start() = 0;
    // Ends the listener, every open connection and a pending restart; `status` stays.
    virtual void stop() = 0;
    // The switch: stores the choice, then starts or stops.
    virtual void setEnabled(bool enabled) = 0;
    // Replaces the pairing code and restarts the listener with it.
    virtual void makeNewCode() = 0;

    // Published state, announced through didChange after each change.
    bool isOn() const { return isOn_; }
    // Grouped form "ABCD-EFGH-JKMN-PQ23"; empty when no code could be made.
    const std::string& code() const { return code_; }
    bool isListening() const { return isListening_; }
    // The last status or problem line.
    const std::optional<std::string>& status() const { return status_; }
    // What a session is doing now; empty when idle.
    const std::optional<std::string>& activity() const { return activity_; }
    int receivedThisSession() const { return receivedThisSession_; }
    const std::optional<std::string>& lastDevice() const { return lastDevice_; }

    // Called after a received photo or recipe changed a catalog photo; may be empty.
    void setPhotoChanged(PhotoChanged callback) { photoChanged_ = std::move(callback); }
    const PhotoChanged& photoChanged() const { return photoChanged_; }

    // Sent after each change of the server's published state.
    Signal<> didChange;

protected:
    void notifyPhotoChanged(const Uuid& id) const {
        if (photoChanged_) photoChanged_(id);
    }

    // Each stores the value and announces it when it changed.
    void publishIsOn(bool value) { publish(isOn_, value); }
    void publishCode(std::string value) { publish(code_, std::move(value)); }
    void publishIsListening(bool value) { publish(isListening_, value); }
    void publishStatus(std::optional<std::string> value) { publish(status_, std::move(value)); }
    void publishActivity(std::optional<std::string> value) { publish(activity_, std::move(value)); }
    void publishReceivedThisSession(int value) { publish(receivedThisSession_, value); }
    void publishLastDevice(std::optional<std::string> value) { publish(lastDevice_, std::move(value)); }

private:
    template <class T, class U>
    void publish(T& field, U&& value) {
        if (field == value) return;
        field = std::forward<U>(value);
        didChange.send();
    }

    PhotoChanged photoChanged_;
    bool isOn_ = false;
    std::string code_;
    bool isListening_ = false;
    std::optional<std::string> status_;
    std::optional<std::string> activity_;
    int receivedThisSession_ = 0;
    std::optional<std::string> lastDevice_;
};

// No link in this build: nothing listens, the switch stores nothing and no code is made.
class InertPhoneLinkServer final : public PhoneLinkServer {
public:
    void start() override {}
    void stop() override {}
    void setEnabled(bool) override {}
    void makeNewCode() override {}
};

}  // namespace quorvel
