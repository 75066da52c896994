#pragma once
// The computer's side of one phone conversation, from the handshake to bye or the first
// failure: hello and the version test, have, put (receiving and filing one original), recipe,
// verify and bye, with the server's status and activity lines.
//
// Threads: a session runs on its connection's own thread. Every step that reads or changes the
// catalog or the server's published state is handed to the main thread through `onMain` and
// awaited, so sessions interleave only while they wait for the network or for files; file work
// (receiving, moving, reading metadata, re-hashing) stays on the session's thread.
//
// Filing order: the bytes are hashed as they are written, the file is flushed before its digest
// is compared, and it is moved into the library only after every check. Nothing is confirmed to
// the phone ("stored", "verified") that the catalog has not saved, since the phone deletes its
// copies afterwards.
#include "link/PhoneLinkItem.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class ListeningPhoneLinkServer;
class PhoneLinkConnection;
struct PhoneLinkMessage;

// The session's server has gone: nothing can be reported any more.
struct PhoneLinkSessionEnded {};

struct PhoneLinkSessionSetup {
    // Runs the job on the main thread with the server and returns once it has run; throws
    // PhoneLinkSessionEnded when the server is gone and the job never will. Exceptions of the
    // job are rethrown.
    std::function<void(std::function<void(ListeningPhoneLinkServer&)>)> onMain;
    // The library folder; its ".incoming" folder receives the partial files.
    std::filesystem::path libraryFolder;
    double openTimeoutSeconds = 20;
    // Set by the server before it cancels the connection itself (switched off, destroyed): the
    // session then ends without a status line.
    std::shared_ptr<const std::atomic<bool>> stopped;
    // Called on the session's thread after a new original's metadata was read, before the
    // catalog takes it; tests hold a session here to race another.
    std::function<void(const Uuid& photoID)> metadataRead;
    // Set while the session waits for the phone's next message, cleared while it handles one;
    // the server closes an idle session first when too many are open. None: not reported.
    std::shared_ptr<std::atomic<bool>> idle;
    // How long the phone may stay silent between messages, and inside a frame or an original
    // (per read), before the session ends as timed out.
    double messageTimeoutSeconds = 300;
    double transferTimeoutSeconds = 30;
};

class PhoneLinkSession {
public:
    PhoneLinkSession(PhoneLinkConnection& connection, PhoneLinkSessionSetup setup);

    // The whole conversation; never throws.
    void runSession();

    // One put: true after "stored" was sent, false after "failure" was sent. Throws when the
    // session must end (a malformed put, a file or network error, a failed send).
    bool storeReceivedPhoto(const PhoneLinkMessage& message, const Uuid& batch);
    // Deletes the partial file (errors ignored), sends failure {id, reason}, returns false.
    bool rejectReceivedPhoto(const std::string& reason, const std::filesystem::path& part, const Uuid& photoID);
    // Saves the catalog, then re-hashes each held original: the ids whose file still matches.
    std::vector<Uuid> verifyOriginals(const std::vector<PhoneLinkItem>& items);

private:
    template <class Job>
    void onMain(Job&& job);

    PhoneLinkConnection& connection_;
    PhoneLinkSessionSetup setup_;
};

// The time of the bye line: the short time style of the default locale, no date.
std::string phoneLinkTimeText(Date date);

}  // namespace quorvel
