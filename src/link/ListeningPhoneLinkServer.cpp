/*
 * Turns the user's switch and a stored pairing code into a running listener, and gives each
 * accepted connection its own detached thread. Events from the listener, the advertiser and ending
 * sessions cross to the main thread through a shared gate, and the handlers there change the
 * published state. A generation number ties listener and advertiser events to the listener that
 * caused them, so late ones are dropped. The table of open connections belongs to the main thread;
 * session threads share only atomics, the gate and their connection with it. A failed listener is
 * torn down and started again by a timer, while stopping or switching off cancels that timer.
 */
#include "link/ListeningPhoneLinkServer.hpp"

#include "catalog/Catalog.hpp"
#include "link/PairingCode.hpp"
#include "link/PhoneLinkParameters.hpp"
#include "link/PhoneLinkSession.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/files/XdgFolders.hpp"
#include "platform/net/AvahiAdvertiser.hpp"
#include "platform/net/ComputerName.hpp"
#include "platform/net/TlsConnection.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr const char* noRandomLine = "iPhone Sync couldn't start: no secure random source is available.";
constexpr const char* newCodeLine = "New code. Pair your iPhone again with it.";
constexpr const char* wrongCodeLine = "A device tried to connect with the wrong code.";

}  // namespace

// Posts to the main executor for other threads until the server closes it.
class ListeningPhoneLinkServer::MainGate {
public:
    explicit MainGate(MainExecutor& executor) : executor_(&executor) {}
    // The lock is held across the executor's post, not just the pointer test, so close() cannot
    // return while another thread is still inside the executor.
    void post(MainExecutor::Job job) {
        std::lock_guard lock(mutex_);
        if (executor_) executor_->post(std::move(job));
    }
    // Once this returns, later posts find a null pointer and their jobs are destroyed without
    // running. Threads may keep the gate itself longer than the server, because they share its
    // ownership.
    void close() {
        std::lock_guard lock(mutex_);
        executor_ = nullptr;
    }

private:
    std::mutex mutex_;
    MainExecutor* executor_;
};

ListeningPhoneLinkServer::ListeningPhoneLinkServer(PhoneLinkServerServices services)
    : services_(std::move(services)), gate_(std::make_shared<MainGate>(services_.executor)) {
    // A switch that was never stored counts as off. Only the published value is set here; start()
    // reads it later.
    publishIsOn(services_.defaults.getBool(enabledKey).value_or(false));
    macID_ = loadOrCreateMacID(services_.defaults);
    macName_ = services_.macName ? *services_.macName : computerName();
    codeFile_ = services_.codeFile.empty() ? defaultCodeFile() : services_.codeFile;
    // A file that is missing, unreadable or does not hold a code gives nothing here, so the branch
    // below makes a new code and saves it in that place.
    if (auto stored = loadPairingCode(codeFile_)) {
        publishCode(std::move(*stored));
    } else {
        auto fresh = services_.generateCode ? services_.generateCode() : generatePairingCode();
        // No secure random source: no code at all rather than a guessable one; start says so.
        if (fresh) {
            // Saved before it is published, because publishing moves the string away.
            savePairingCode(codeFile_, *fresh);
            publishCode(std::move(*fresh));
        }
    }
}

// The gate closes first, so events raised while the rest is torn down go nowhere. Session threads
// are not joined: they hold shared copies of the gate, their connection and the thread counter,
// and can finish after this object is gone.
ListeningPhoneLinkServer::~ListeningPhoneLinkServer() {
    gate_->close();
    restart_.cancel();
    if (listener_) listener_->stop();
    listener_.reset();
    if (services_.advertiser) services_.advertiser->stop();
    for (auto& entry : connections_) entry.second.cancel();
}

// The flag goes up before the connection is cancelled, so a session woken by the cancellation
// already finds it set and can tell the server's own closing from a lost peer.
void ListeningPhoneLinkServer::OpenConnection::cancel() const {
    stopped->store(true);
    connection->cancel();
}

std::filesystem::path ListeningPhoneLinkServer::defaultCodeFile() {
    return XdgFolders::applicationSupport() / "iphone-sync-code";
}

std::optional<std::string> ListeningPhoneLinkServer::loadPairingCode(const std::filesystem::path& file) {
    auto text = readFile(file);
    if (!text) return std::nullopt;
    return normalizePairingCode(*text);
}

void ListeningPhoneLinkServer::savePairingCode(const std::filesystem::path& file, const std::string& code) {
    // The code is the link's only secret: the file is created 0600 (never readable by others,
    // not even for a moment) in a folder made 0700.
    (void)createDirectories(file.parent_path(), 0700);
    (void)writeFileAtomically(file, code, mode_t{0600});
}

// A stored value is returned unchecked. A new one is stored at once, so the next launch gives the
// phone the same identity.
std::string ListeningPhoneLinkServer::loadOrCreateMacID(UserDefaults& defaults) {
    if (auto stored = defaults.getString(macIDKey)) return *stored;
    std::string id = Uuid::random().text();
    defaults.setString(macIDKey, id);
    return id;
}

std::function<void()> ListeningPhoneLinkServer::guarded(std::function<void(ListeningPhoneLinkServer&)> job) {
    // The raw pointer is used only after the weak pointer has locked. That test is sound only on
    // the main thread, so the returned function must be posted there and not called from a session
    // or listener thread.
    return [weak = std::weak_ptr<int>(alive_), self = this, job = std::move(job)] {
        // The server is destroyed on this same thread, so it cannot go away while the job runs.
        if (weak.lock()) job(*self);
    };
}

void ListeningPhoneLinkServer::start() {
    // Calling this while off or already listening changes nothing, so the restart timer and the
    // switch can both call it without checking first.
    if (!isOn() || listener_) return;
    cleanIncoming();
    if (code().empty()) {
        publishStatus(std::string(noRandomLine));
        return;
    }
    // Each listener gets its own number, copied into its callbacks below. If listener 1 fails and
    // listener 2 replaces it, a late event still carrying 1 no longer matches and is ignored.
    const std::uint64_t generation = ++listenerGeneration_;
    // Runs on the listener's thread: hands the event to the main thread and nothing more.
    auto toMain = [gate = gate_, weak = std::weak_ptr<int>(alive_), self = this](
                      std::function<void(ListeningPhoneLinkServer&)> job) {
        gate->post([weak, self, job = std::move(job)] {
            if (weak.lock()) job(*self);
        });
    };
    PhoneLinkListenerEvents events;
    events.ready = [toMain, generation](std::uint16_t listenerPort) {
        toMain([generation, listenerPort](ListeningPhoneLinkServer& server) {
            server.handleReady(generation, listenerPort);
        });
    };
    events.failed = [toMain, generation](const std::string& error) {
        toMain([generation, error](ListeningPhoneLinkServer& server) { server.handleFailed(generation, error); });
    };
    events.cancelled = [toMain, generation] {
        toMain([generation](ListeningPhoneLinkServer& server) { server.handleCancelled(generation); });
    };
    events.keyRejected = [toMain, generation] {
        toMain([generation](ListeningPhoneLinkServer& server) { server.handleKeyRejected(generation); });
    };
    events.newConnection = [toMain](std::unique_ptr<PhoneLinkTransport> transport) {
        // A std::function must be copyable and a unique_ptr is not, so the transport travels
        // inside a shared_ptr. If the job is dropped, the transport is destroyed with it.
        auto shared = std::make_shared<std::unique_ptr<PhoneLinkTransport>>(std::move(transport));
        toMain([shared](ListeningPhoneLinkServer& server) { server.accept(std::move(*shared)); });
    };
    std::unique_ptr<PhoneLinkListener> made;
    try {
        // The listener is built from the code as it is now. A later change of code needs a new
        // listener, which is why makeNewCode() stops and starts.
        made = services_.makeListener(phoneLinkParameters(code()), std::move(events));
        // A factory that returns null takes the same path as one that throws: a status line, and
        // listener_ left empty so that a later start() can try again.
        if (!made) throw std::runtime_error("no listener");
    } catch (const std::exception& error) {
        publishStatus("iPhone Sync couldn't start: " + std::string(error.what()));
        return;
    }
    made->start();
    listener_ = std::move(made);
}

// Shared by stop() and handleFailed(). Open sessions are left alone, so a listener failure does
// not end a transfer in progress. The generation is not advanced here; the empty listener_ is what
// makes most handlers ignore events still on their way.
void ListeningPhoneLinkServer::endListener() {
    if (listener_) listener_->stop();
    listener_.reset();
    port_.reset();
    if (services_.advertiser) services_.advertiser->stop();
    if (announcementLine_ && status() == announcementLine_) announcementLine_.reset();
}

void ListeningPhoneLinkServer::stop() {
    // Without this, a retry set by an earlier failure could bring the listener back after a stop.
    restart_.cancel();
    endListener();
    publishIsListening(false);
    // Cancelling ends each session's next network step; its thread then finishes by itself.
    auto open = std::move(connections_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly. With the entries
    // gone, the later finishSession() calls find nothing, and the activity line is therefore
    // cleared here.
    connections_.clear();
    for (auto& entry : open) entry.second.cancel();
    publishActivity(std::nullopt);
}

void ListeningPhoneLinkServer::setEnabled(bool on) {
    // Must come before start(), which returns at once while the published switch is off.
    publishIsOn(on);
    services_.defaults.setBool(enabledKey, on);
    if (on)
        start();
    else
        stop();
}

void ListeningPhoneLinkServer::makeNewCode() {
    auto fresh = services_.generateCode ? services_.generateCode() : generatePairingCode();
    if (!fresh) {
        // The current code stays valid; a guessable one is never made.
        publishStatus(std::string(noRandomLine));
        return;
    }
    publishCode(*fresh);
    savePairingCode(codeFile_, *fresh);
    // Ends the sessions opened under the former code as well as the listener; start() then listens
    // with the new one, or does nothing when the switch is off.
    stop();
    start();
    publishStatus(std::string(newCodeLine));
}

void ListeningPhoneLinkServer::handleReady(std::uint64_t generation, std::uint16_t listenerPort) {
    // The number rejects events of an earlier listener. The null test covers a stop with no new
    // start, where the number is still the same.
    if (generation != listenerGeneration_ || !listener_) return;
    port_ = listenerPort;
    publishIsListening(true);
    announcementLine_.reset();
    publishStatus(std::nullopt);
    if (services_.advertiser) {
        // The advertiser starts only now because it needs the port the listener really got. Its
        // reports go through the gate with this listener's number, like the listener's own events.
        services_.advertiser->start(
            std::string(phoneLinkServiceType), macName_, listenerPort,
            [gate = gate_, weak = std::weak_ptr<int>(alive_), self = this, generation](const AdvertiserStatus& reported) {
                gate->post([weak, self, generation, reported] {
                    if (weak.lock()) self->handleAdvertiser(generation, reported);
                });
            });
    }
}

void ListeningPhoneLinkServer::handleAdvertiser(std::uint64_t generation, const AdvertiserStatus& reported) {
    if (generation != listenerGeneration_ || !listener_) return;
    if (reported.state == AdvertiserState::registered) {
        // Clears the status only if it still shows the advertiser's own line, so a wrong-code line
        // written since then stays.
        if (announcementLine_ && status() == announcementLine_) publishStatus(std::nullopt);
        announcementLine_.reset();
        return;
    }
    // Listening goes on either way: a phone that knows the address still reaches the computer.
    if (!isListening()) return;
    announcementLine_ = "iPhone Sync can't announce this computer on the local network (" + reported.reason + ").";
    publishStatus(announcementLine_);
}

void ListeningPhoneLinkServer::handleFailed(std::uint64_t generation, const std::string& error) {
    if (generation != listenerGeneration_ || !listener_) return;
    publishIsListening(false);
    endListener();
    publishStatus("iPhone Sync stopped (" + error + "). Retrying…");
    restart_.cancel();
    // The wait is restartDelaySeconds, 10 seconds. The guarded job does nothing if the server is
    // gone by then, and start() checks the switch again.
    restart_ = services_.executor.postAfter(restartDelaySeconds,
                                            guarded([](ListeningPhoneLinkServer& server) { server.start(); }));
}

void ListeningPhoneLinkServer::handleKeyRejected(std::uint64_t generation) {
    if (generation != listenerGeneration_ || !listener_) return;
    const double now = services_.clock ? services_.clock()
                                       : std::chrono::duration<double>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count();
    // Rejections inside the pause do not extend it. With the line shown at 100 s and a pause of 60
    // s, one at 159 s is ignored and one at 160 s writes it again and restarts the count.
    if (wrongCodeShownAt_ && now - *wrongCodeShownAt_ < wrongCodePauseSeconds) return;
    wrongCodeShownAt_ = now;
    publishStatus(std::string(wrongCodeLine));
}

void ListeningPhoneLinkServer::handleCancelled(std::uint64_t generation) {
    // No test for listener_ here: after a stop the event still passes and merely repeats that
    // nothing is listening. Once a new listener has started, the number differs and its state is
    // left untouched.
    if (generation != listenerGeneration_) return;
    publishIsListening(false);
}

void ListeningPhoneLinkServer::accept(std::unique_ptr<PhoneLinkTransport> transport) {
    if (!transport) return;
    if (!isOn()) {
        // A late connection after the switch went off.
        transport->cancel();
        return;
    }
    if (!makeRoomForSession()) {
        transport->cancel();
        return;
    }
    auto connection = std::make_shared<PhoneLinkConnection>(std::move(transport));
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // Starts as true, so a session that has not yet begun work may be closed to make room. A
    // runner supplied through the services never receives this flag, so its sessions count as idle
    // throughout.
    auto idle = std::make_shared<std::atomic<bool>>(true);
    const std::uint64_t id = ++nextConnectionID_;
    connections_.emplace(id, OpenConnection{connection, stopped, idle});
    // Counted before the thread exists, so the count cannot miss a thread that is about to run.
    runningSessions_->fetch_add(1);
    std::thread([connection, runner = sessionRunner(stopped, idle), finished = guarded([id](ListeningPhoneLinkServer& server) {
                     server.finishSession(id);
                 }),
                 gate = gate_, running = runningSessions_]() mutable {
        {
            // Moved into this inner scope so that the connection and the runner are destroyed at
            // its end, before the thread's TLS state is released.
            auto held = std::move(connection);
            auto run = std::move(runner);
            if (run) {
                try {
                    run(*held);
                } catch (...) {
                    // A session reports its own failures; nothing more to do here.
                }
            }
            // Reached after a normal end, after an exception and when there is no runner, so the
            // connection is closed in each case.
            held->cancel();
            gate->post(std::move(finished));
        }
        releaseThreadTlsState();
        // Comes last, so a count of zero means that every session thread has let go of its
        // connection and its TLS state. The counter is shared and outlives the server if need be.
        running->fetch_sub(1);
    }).detach();
}

bool ListeningPhoneLinkServer::makeRoomForSession() {
    // Counts table entries, not threads. A session closed below leaves the table at once while its
    // thread may still be winding down, so runningSessionCount() can briefly exceed the maximum.
    if (connections_.size() < maximumSessions) return true;
    // The table is ordered by id, so the first idle entry is the oldest idle session. It ends
    // without a status line, as when the link is switched off; its phone continues next time.
    for (auto entry = connections_.begin(); entry != connections_.end(); ++entry) {
        if (!entry->second.idle->load()) continue;
        // A copy, because erasing destroys the entry. With ids 3, 5, 6 and 8 open and 3 busy, an
        // idle 5 is closed; its own finishSession(5) later finds no entry and does nothing.
        const OpenConnection closing = entry->second;
        connections_.erase(entry);
        closing.cancel();
        return true;
    }
    return false;
}

void ListeningPhoneLinkServer::finishSession(std::uint64_t id) {
    // An entry that stop() already removed is simply absent.
    if (connections_.erase(id) == 0) return;
    // The activity line is shared by the sessions, so it is cleared only when the last of them
    // ends.
    if (connections_.empty()) publishActivity(std::nullopt);
}

void ListeningPhoneLinkServer::cleanIncoming() const {
    // A session may be writing a partial file; leftovers are only removed while none runs.
    if (!connections_.empty()) return;
    const std::filesystem::path folder = services_.libraryFolder / ".incoming";
    // O_NOFOLLOW refuses a symbolic link in place of the folder, so files elsewhere are not
    // cleaned. A folder that does not exist yet simply ends the cleaning.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    // Names are gathered first and removed afterwards, since changing a directory while reading it
    // may make readdir skip or repeat entries.
    std::vector<std::string> doomed;
    while (const dirent* entry = ::readdir(listing)) {
        const std::filesystem::path name(entry->d_name);
        // Only the last extension counts: "a.part" is taken, "a.part.tmp" is not. A file named
        // just ".part" has no extension by the standard's rule and stays.
        if (name.extension() == ".part") doomed.emplace_back(entry->d_name);
    }
    // Never recursive: a folder named "x.part" fails to unlink and stays; a symbolic link is
    // removed itself, never its target.
    for (const auto& name : doomed) (void)::unlinkat(::dirfd(listing), name.c_str(), 0);
    ::closedir(listing);
}

PhoneLinkSessionRunner ListeningPhoneLinkServer::sessionRunner(std::shared_ptr<std::atomic<bool>> stopped,
                                                           std::shared_ptr<std::atomic<bool>> idle) {
    // A supplied runner wins. With neither runner nor catalog the result is empty, and the session
    // thread then just closes the connection.
    if (services_.runSession || !services_.catalog) return services_.runSession;
    PhoneLinkSessionSetup setup;
    // Waits on the session's thread for a job on the main thread. A job the gate or the
    // executor drops (the server is gone) breaks its promise, which ends the session.
    setup.onMain = [gate = gate_, weak = std::weak_ptr<int>(alive_),
                    self = this](std::function<void(ListeningPhoneLinkServer&)> job) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        // The session's thread blocks until the job has run, so this must not be called on the
        // main thread, which would wait for itself. It is also why the server never joins a
        // session thread.
        gate->post([weak, self, job = std::move(job), done] {
            if (!weak.lock()) return;
            try {
                job(*self);
                done->set_value();
            } catch (...) {
                // An exception from the job is carried back and rethrown by future.get() on the
                // session's thread, instead of escaping into the main executor.
                done->set_exception(std::current_exception());
            }
        });
        try {
            future.get();
        } catch (const std::future_error&) {
            throw PhoneLinkSessionEnded{};
        }
    };
    setup.libraryFolder = services_.libraryFolder;
    setup.openTimeoutSeconds = services_.openTimeoutSeconds;
    setup.stopped = std::move(stopped);
    setup.idle = std::move(idle);
    setup.metadataRead = services_.metadataRead;
    setup.messageTimeoutSeconds = services_.messageTimeoutSeconds;
    setup.transferTimeoutSeconds = services_.transferTimeoutSeconds;
    return [setup = std::move(setup)](PhoneLinkConnection& connection) { PhoneLinkSession(connection, setup).runSession(); };
}

std::function<std::unique_ptr<PhoneLinkServer>(Catalog&)> listeningPhoneLinkServerFactory(MainExecutor& executor,
                                                                                      UserDefaults& defaults) {
    // The executor and the defaults are held by reference, so both must outlive this factory and
    // the servers it makes.
    return [&executor, &defaults](Catalog& catalog) -> std::unique_ptr<PhoneLinkServer> {
        // The values are matched to PhoneLinkServerServices by position, so its member order
        // matters here. The empty ones select the defaults: the usual code file, the computer's
        // name, a generated code and, as a catalog is given, a PhoneLinkSession per connection.
        return std::make_unique<ListeningPhoneLinkServer>(PhoneLinkServerServices{
            executor, defaults, catalog.libraryURL(), tlsListenerFactory(), std::make_unique<AvahiAdvertiser>(), {},
            {}, std::nullopt, {}, &catalog});
    };
}

}  // namespace quorvel
