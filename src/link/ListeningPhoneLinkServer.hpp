#pragma once
// The link server that listens: the user's switch ("iPhoneSync.enabled"), the computer's
// identity towards the phone ("iPhoneSync.macID", the computer's name), the pairing code and
// the file that keeps it, a PSK TLS listener announced on the local network, and one session
// per accepted connection.
//
// Threads: every member function runs on the main executor's thread, and every published
// change happens there. Listener and advertiser events and the end of each session are posted
// to the main executor holding only a weak reference, so none runs after the server is gone;
// and they are posted through a gate the server closes when it is destroyed, so no thread
// reaches the executor through the server afterwards. Each session runs on a thread of its own; `stop` never waits for one (a session may
// be waiting for the main thread): it cancels the connection and the thread ends by itself.
//
// Outside peers: the listener runs the handshakes (see TlsListener), so a connection reaches
// the server, and gets a thread, only once it has proved the pairing code. At most
// `maximumSessions` sessions run at once: another one closes the oldest session that is
// waiting for its phone's next message, or is refused when every session is busy. A peer that
// fails the key check shows the wrong-code line, at most once a minute, so a guessing peer
// cannot keep rewriting it; nothing else a stranger does changes the status line.
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkListener.hpp"
#include "link/PhoneLinkServer.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/net/Advertiser.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

class Catalog;

// Runs one connection's conversation on the connection's own thread, from the handshake to
// its end; any exception it lets out only ends the session.
using PhoneLinkSessionRunner = std::function<void(PhoneLinkConnection& connection)>;

struct PhoneLinkServerServices {
    MainExecutor& executor;
    UserDefaults& defaults;
    // The library the link writes into; its ".incoming" folder holds partial files.
    std::filesystem::path libraryFolder;
    PhoneLinkListenerFactory makeListener;
    // Announces the listener; none: nothing is announced.
    std::unique_ptr<Advertiser> advertiser;
    // None: a PhoneLinkSession per connection when `catalog` is given, else each connection is
    // closed at once.
    PhoneLinkSessionRunner runSession;
    // Empty: defaultCodeFile().
    std::filesystem::path codeFile;
    // None: computerName().
    std::optional<std::string> macName;
    // None: generatePairingCode() with the secure random sources.
    std::function<std::optional<std::string>()> generateCode;
    // The catalog received photos go into. With one and no `runSession`, each connection runs
    // a PhoneLinkSession; it must outlive the server.
    Catalog* catalog = nullptr;
    // How long a session waits for the phone's handshake.
    double openTimeoutSeconds = 20;
    // See PhoneLinkSessionSetup::metadataRead; none in the program.
    std::function<void(const Uuid& photoID)> metadataRead;
    // Read deadlines of a session (see PhoneLinkSessionSetup).
    double messageTimeoutSeconds = 300;
    double transferTimeoutSeconds = 30;
    // A monotonic clock in seconds for the wrong-code line's pause; none: the steady clock.
    std::function<double()> clock;
};

class ListeningPhoneLinkServer final : public PhoneLinkServer {
public:
    static constexpr double restartDelaySeconds = 10;
    static constexpr std::size_t maximumSessions = 4;
    static constexpr double wrongCodePauseSeconds = 60;
    static constexpr const char* enabledKey = "iPhoneSync.enabled";
    static constexpr const char* macIDKey = "iPhoneSync.macID";

    // Reads the switch, the identity and the code (making and saving a new code when none is
    // stored). Starts nothing.
    explicit ListeningPhoneLinkServer(PhoneLinkServerServices services);
    // Stops the listener and the advertiser and cancels every connection, announcing nothing.
    ~ListeningPhoneLinkServer() override;
    ListeningPhoneLinkServer(const ListeningPhoneLinkServer&) = delete;
    ListeningPhoneLinkServer& operator=(const ListeningPhoneLinkServer&) = delete;

    void start() override;
    void stop() override;
    void setEnabled(bool on) override;
    void makeNewCode() override;

    const std::string& macID() const { return macID_; }
    const std::string& macName() const { return macName_; }
    // The port the listener reported ready on, while it is ready.
    std::optional<std::uint16_t> port() const { return port_; }
    bool hasListener() const { return listener_ != nullptr; }
    std::size_t openConnectionCount() const { return connections_.size(); }
    // Session threads that have not finished yet (any thread may ask).
    int runningSessionCount() const { return runningSessions_->load(); }
    // Connections the listener holds in their handshake.
    int handshakesInProgress() const { return listener_ ? listener_->handshakesInProgress() : 0; }

    // For sessions, on the main thread: the shared status and activity lines, the phone last
    // greeted, the count of photos received since launch, the changed-photo callback.
    void setStatus(std::optional<std::string> text) { publishStatus(std::move(text)); }
    void setActivity(std::optional<std::string> text) { publishActivity(std::move(text)); }
    void setLastDevice(std::string name) { publishLastDevice(std::move(name)); }
    void countReceivedPhoto() { publishReceivedThisSession(receivedThisSession() + 1); }
    void photoWasChanged(const Uuid& id) const { notifyPhotoChanged(id); }
    Catalog* catalog() const { return services_.catalog; }

    // $XDG_DATA_HOME/Quorvel/iphone-sync-code
    static std::filesystem::path defaultCodeFile();
    // The code in `file` in its grouped form; nothing when it cannot be read or is no code.
    static std::optional<std::string> loadPairingCode(const std::filesystem::path& file);
    // Writes the code atomically with mode 0600 inside a folder made 0700; errors are ignored
    // (the code stays in use until the program ends).
    static void savePairingCode(const std::filesystem::path& file, const std::string& code);
    // The stored identity as it is, or a new upper-case UUID text stored now.
    static std::string loadOrCreateMacID(UserDefaults& defaults);

private:
    // Wraps `job` so that it runs on the main thread only while this server exists.
    class MainGate;
    std::function<void()> guarded(std::function<void(ListeningPhoneLinkServer&)> job);

    void handleReady(std::uint64_t generation, std::uint16_t listenerPort);
    void handleFailed(std::uint64_t generation, const std::string& error);
    void handleCancelled(std::uint64_t generation);
    void handleAdvertiser(std::uint64_t generation, const AdvertiserStatus& advertiserStatus);
    void handleKeyRejected(std::uint64_t generation);
    void accept(std::unique_ptr<PhoneLinkTransport> transport);
    // Makes room for one more session; false when every session is busy.
    bool makeRoomForSession();
    PhoneLinkSessionRunner sessionRunner(std::shared_ptr<std::atomic<bool>> stopped,
                                       std::shared_ptr<std::atomic<bool>> idle);
    void finishSession(std::uint64_t id);
    void cleanIncoming() const;
    void endListener();

    PhoneLinkServerServices services_;
    std::shared_ptr<MainGate> gate_;
    std::filesystem::path codeFile_;
    std::string macID_;
    std::string macName_;
    std::unique_ptr<PhoneLinkListener> listener_;
    // Tells the events of the current listener from those of earlier ones.
    std::uint64_t listenerGeneration_ = 0;
    std::optional<std::uint16_t> port_;
    struct OpenConnection {
        std::shared_ptr<PhoneLinkConnection> connection;
        // Set before the server cancels the connection itself.
        std::shared_ptr<std::atomic<bool>> stopped;
        // Set by the session while it waits for the phone's next message.
        std::shared_ptr<std::atomic<bool>> idle;
        void cancel() const;
    };
    std::map<std::uint64_t, OpenConnection> connections_;
    std::uint64_t nextConnectionID_ = 0;
    TimerHandle restart_;
    // The advertiser's line while it is the status.
    std::optional<std::string> announcementLine_;
    // When the wrong-code line was last written for a rejected key.
    std::optional<double> wrongCodeShownAt_;
    std::shared_ptr<std::atomic<int>> runningSessions_ = std::make_shared<std::atomic<int>>(0);
    // Weak copies of this tell posted jobs whether the server still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The program's server for a catalog: the TLS listener on every interface, announced through
// Avahi, writing into the catalog's library folder.
std::function<std::unique_ptr<PhoneLinkServer>(Catalog&)> listeningPhoneLinkServerFactory(MainExecutor& executor,
                                                                                      UserDefaults& defaults);

}  // namespace quorvel
