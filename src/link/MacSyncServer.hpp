#pragma once
// The listening end of the phone link as the rest of the program sees it: started at launch
// (it listens only when the user switched the link on, the user default
// "iPhoneSync.enabled"), a callback for each catalog photo that a received photo or recipe
// changed, and a signal after each change of its published state; and the kinds of original
// the link and the handoff folder take in. Until the listening server lands,
// InertMacSyncServer stands in and never listens.
//
// Threading: used on the main executor's thread; the callback and the signal are sent there.
#include <functional>
#include <set>
#include <string>

#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class MacSyncServer {
public:
    // "dng", "heic", "heif", "jpg", "jpeg": lower case, so a file's extension is lower-cased
    // before the lookup. Made once, on first use.
    static const std::set<std::string, std::less<>>& acceptedExtensions();

    using PhotoChanged = std::function<void(const Uuid&)>;

    virtual ~MacSyncServer() = default;

    // When the link is switched on and no listener exists: clears the library's leftover
    // partial files and starts listening; failures go to the server's status text. Otherwise
    // does nothing, so calling it again is harmless.
    virtual void start() = 0;

    // Called after a received photo or recipe changed a catalog photo; may be empty.
    void setPhotoChanged(PhotoChanged callback) { photoChanged_ = std::move(callback); }
    const PhotoChanged& photoChanged() const { return photoChanged_; }

    // Sent after each change of the server's published state.
    Signal<> didChange;

protected:
    void notifyPhotoChanged(const Uuid& id) const {
        if (photoChanged_) photoChanged_(id);
    }

private:
    PhotoChanged photoChanged_;
};

// No link in this build: start() does nothing.
class InertMacSyncServer final : public MacSyncServer {
public:
    void start() override {}
};

}  // namespace quorvel
