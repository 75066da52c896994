// The listening link server: switch, identity, pairing-code file, listener lifecycle, the
// ".incoming" cleanup and the status lines, over a scripted listener and advertiser (whose
// events the test fires) and once over the real TLS listener.
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkParameters.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/FileModes.hpp"
#include "support/LinkTestClient.hpp"
#include "support/SocketPairTransport.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using testing::LinkTestClient;
using testing::modeOf;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

// Initialised before the tests run, so temporaryHome() has been called by the time a server is
// made. Nothing reads the variable, hence the attribute.
[[maybe_unused]] const auto& home = testing::temporaryHome();

// What the fixture's random source hands out every time, so tests can compare codes as text. A new
// code therefore equals an earlier generated one; a test that must see the code change first
// writes a different one to the file.
const std::string generatedCode = "WXYZ-2345-6789-ABCD";

// One listener made by the server; the test fires its events.
struct ScriptedListenerState {
    // The callbacks the server passed in. Tests call them to play the listener's part: ready,
    // failed, cancelled and newConnection.
    PhoneLinkListenerEvents events;
    // Which code the listener's key was derived from: generatedCode, or "other" for any different
    // one.
    std::string pskCode;
    bool started = false;
    bool stopped = false;
};

// Does nothing but note that it was started or stopped; becoming ready is left to the test. The
// server owns the listener and may destroy it, so what happened is kept in a state shared with the
// test, which can still inspect it or fire a late event afterwards.
class ScriptedListener final : public PhoneLinkListener {
public:
    explicit ScriptedListener(std::shared_ptr<ScriptedListenerState> state) : state_(std::move(state)) {}
    void start() override { state_->started = true; }
    void stop() override { state_->stopped = true; }
    // No real handshakes: the script hands sessions over directly.
    int handshakesInProgress() const override { return 0; }

private:
    std::shared_ptr<ScriptedListenerState> state_;
};

// Records announcements and keeps the server's callback for the test to call. The server takes
// ownership of the advertiser, so the records sit behind shared pointers that the fixture copies
// before handing it over.
class ScriptedAdvertiser final : public Advertiser {
public:
    struct Record {
        std::string type, name;
        std::uint16_t port = 0;
    };
    void start(const std::string& type, const std::string& name, std::uint16_t port, StateCallback onState) override {
        starts->push_back({type, name, port});
        *callback = std::move(onState);
    }
    void stop() override { ++*stops; }

    std::shared_ptr<std::vector<Record>> starts = std::make_shared<std::vector<Record>>();
    std::shared_ptr<StateCallback> callback = std::make_shared<StateCallback>();
    std::shared_ptr<int> stops = std::make_shared<int>(0);
};

// Builds servers whose clock, settings, listener, advertiser and random source are under the
// test's control. Posted work runs only when a test drains or advances the executor, but sessions
// run on real threads, so waiting for them takes pumpUntil.
class PhoneLinkServerTest : public ::testing::Test {
protected:
    PhoneLinkServerTest() {
        std::filesystem::create_directories(library.path());
        // Only the path is set. Neither the folder nor the file is made here, so a test decides
        // whether the server finds a code or has to create one.
        codeFile = data / "Quorvel" / "iphone-sync-code";
    }

    ~PhoneLinkServerTest() override {
        // Servers go first, since destroying them is what cancels their connections and lets the
        // session threads finish. The wait that follows is bounded: 5000 rounds of at least a
        // millisecond, so a stuck session delays the end by seconds and doesn't hang the run.
        servers.clear();
        // Session threads end once their connections are cancelled; wait so none outlives
        // the executor.
        for (int i = 0; i < 5000 && sessionsRunning() > 0; ++i) {
            executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Runs what the last session may have posted after the loop's final drain.
        executor.drain();
    }

    // Counts session bodies that have begun and not yet returned. It is an atomic because those
    // run on threads of their own.
    int sessionsRunning() const { return *sessionThreads; }

    // Makes a fresh set of services for one server. The runner is copied here, so a test must
    // assign it before making the server. randomWorks and listenerError are read through the
    // fixture when they are needed, so changing them later still takes effect. The advertiser
    // pointers are replaced too, and afterwards refer to the newest server's advertiser.
    PhoneLinkServerServices services() {
        auto advertiser = std::make_unique<ScriptedAdvertiser>();
        // Has to be copied before the advertiser is moved into the services below.
        advertiserStarts = advertiser->starts;
        advertiserCallback = advertiser->callback;
        PhoneLinkServerServices result{executor, defaults, library.path(), {}, std::move(advertiser), runner, codeFile,
                                     std::string("Test Computer"),
                                     [this] { return randomWorks ? std::optional(generatedCode) : std::nullopt; }};
        result.makeListener = [this](const TlsPskParameters& parameters, PhoneLinkListenerEvents events) {
            // Plays a listener that can't be created; the text ends up in the server's status
            // line.
            if (listenerError) throw std::runtime_error(*listenerError);
            auto state = std::make_shared<ScriptedListenerState>();
            state->events = std::move(events);
            // Keys can't be turned back into codes, so the key is compared with the one derived
            // from generatedCode.
            state->pskCode = parameters.preSharedKey == phoneLinkParameters(generatedCode).preSharedKey
                                 ? generatedCode
                                 : std::string("other");
            listeners.push_back(state);
            return std::unique_ptr<PhoneLinkListener>(std::make_unique<ScriptedListener>(state));
        };
        // Counts session threads, so the fixture can wait for all of them.
        result.runSession = [count = sessionThreads, inner = runner](PhoneLinkConnection& connection) {
            ++*count;
            // Lowers the count in a destructor, so it also drops when the runner leaves by an
            // exception. Otherwise the fixture would wait in vain for that session.
            struct Done {
                std::shared_ptr<std::atomic<int>> c;
                ~Done() { --*c; }
            } done{count};
            // A test that doesn't care about sessions leaves the runner empty; such a session ends
            // at once.
            if (inner) inner(connection);
        };
        return result;
    }

    // Earlier servers stay alive until the test clears the list. They are held by pointer, so a
    // returned reference remains valid when another server is added.
    ListeningPhoneLinkServer& makeServer() {
        servers.push_back(std::make_unique<ListeningPhoneLinkServer>(services()));
        return *servers.back();
    }

    // The newest listener. At least one must have been made.
    ScriptedListenerState& last() { return *listeners.back(); }

    // A connection from `listener`; gives the phone's end, which the test closes.
    int connect(ScriptedListenerState& listener) {
        auto [transport, peer] = testing::SocketPairTransport::make();
        // Hands the computer's end to the server as an accepted connection. The drain after it
        // lets the server deal with it, so callers can check the connection count straight away.
        listener.events.newConnection(std::move(transport));
        executor.drain();
        return peer;
    }

    // The computer's end was shut down or closed: the phone's end reads the end of the stream.
    static bool peerSeesEnd(int peer) {
        // Waits up to 5000 ms for something to read. A timeout gives false, and so does a real
        // byte; an end of stream or a read error counts as the end.
        pollfd p{peer, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        char byte;
        return ::read(peer, &byte, 1) <= 0;
    }

    // Drains the executor until the condition holds, or gives false after the limit. The limit is
    // real time, not the executor's manual clock, because it waits for threads and sockets. The
    // condition is tested before draining, so posted tasks may still be waiting when this returns
    // true.
    template <class Predicate>
    bool pumpUntil(Predicate done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Comes first because the next two members are built from its path.
    TempFolder root;
    std::filesystem::path data = root / "data";
    TempFolder library{root.path()};
    std::filesystem::path codeFile;
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    bool randomWorks = true;
    // When set, making a listener throws this text.
    std::optional<std::string> listenerError;
    PhoneLinkSessionRunner runner;
    std::shared_ptr<std::atomic<int>> sessionThreads = std::make_shared<std::atomic<int>>(0);
    // Every scripted listener made since the last clear, oldest first, including stopped ones.
    std::vector<std::shared_ptr<ScriptedListenerState>> listeners;
    std::shared_ptr<std::vector<ScriptedAdvertiser::Record>> advertiserStarts;
    std::shared_ptr<Advertiser::StateCallback> advertiserCallback;
    // Declared last and so destroyed first, before the executor, settings and folders that the
    // servers work with.
    std::vector<std::unique_ptr<ListeningPhoneLinkServer>> servers;
};

// Each row plays a list of steps on a new server and checks the state that results. This is the
// place to add a case when a transition changes.
TEST_F(PhoneLinkServerTest, LifecycleFollowsTheSwitchAndTheListenerEvents) {
    struct Row {
        const char* label;
        bool enabledAtLaunch;
        std::vector<std::string> steps;
        bool isOn;
        // Counts listeners ever made in the row, while hasListener tells whether the server holds
        // one now. After a failure that is 1 and false: the listener is gone and its replacement
        // waits for the retry.
        std::size_t listenersMade;
        bool hasListener;
        bool isListening;
        std::optional<std::string> status;
    };
    const std::optional<std::string> none;
    const std::string stopped = "iPhone Sync stopped (Address in use). Retrying…";
    const std::string newCode = "New code. Pair your iPhone again with it.";
    const std::vector<Row> rows{
        {"off: start makes nothing", false, {"start"}, false, 0, false, false, none},
        {"on at launch, started", true, {"start"}, true, 1, true, false, none},
        {"switched on: starting", false, {"on"}, true, 1, true, false, none},
        {"ready: listening", false, {"on", "ready"}, true, 1, true, true, none},
        {"second start does nothing", false, {"on", "ready", "start"}, true, 1, true, true, none},
        {"failed: restart pending", false, {"on", "ready", "failed"}, true, 1, false, false, stopped},
        {"stop: stopped", false, {"on", "ready", "stop"}, true, 1, false, false, none},
        {"stopped, started again", false, {"on", "ready", "stop", "start"}, true, 2, true, false, none},
        {"switched off: off", false, {"on", "ready", "off"}, false, 1, false, false, none},
        {"cancelled: not listening", false, {"on", "ready", "cancelled"}, true, 1, true, false, none},
        {"new code before ready", false, {"on", "ready", "newcode"}, true, 2, true, false, newCode},
        {"new code, then ready", false, {"on", "ready", "newcode", "ready"}, true, 2, true, true, none},
        {"old listener's cancel is ignored", false, {"on", "ready", "newcode", "ready", "cancel-first"}, true, 2,
         true, true, none},
        {"new code while off", false, {"newcode"}, false, 0, false, false, newCode},
        {"listener cannot be made", false, {"fail-creation", "on"}, true, 0, false, false,
         std::string("iPhone Sync couldn't start: no sockets")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The previous row's server is destroyed before its records are reset, and the stored
        // switch is written before the next server is made, so it is there from launch.
        servers.clear();
        listeners.clear();
        listenerError.reset();
        defaults.setBool("iPhoneSync.enabled", row.enabledAtLaunch);
        auto& server = makeServer();
        // In the last new-code row the steps make listener one, ready it, replace it by listener
        // two and ready that. Cancelling the first one then must change nothing: an event counts
        // only if it comes from the current listener.
        for (const auto& step : row.steps) {
            if (step == "start") server.start();
            if (step == "stop") server.stop();
            if (step == "on") server.setEnabled(true);
            if (step == "off") server.setEnabled(false);
            if (step == "newcode") server.makeNewCode();
            if (step == "ready") last().events.ready(4242);
            if (step == "failed") last().events.failed("Address in use");
            if (step == "cancelled") last().events.cancelled();
            if (step == "cancel-first") listeners.front()->events.cancelled();
            if (step == "fail-creation") listenerError = "no sockets";
            // Listener events reach the server as posted tasks, so each step is drained before the
            // next.
            executor.drain();
        }
        EXPECT_EQ(server.isOn(), row.isOn);
        EXPECT_EQ(listeners.size(), row.listenersMade);
        EXPECT_EQ(server.hasListener(), row.hasListener);
        EXPECT_EQ(server.isListening(), row.isListening);
        EXPECT_EQ(server.status(), row.status);
        // The switch must also be saved. The setting may never have been written, which counts as
        // off. Stopping leaves it on, since only switching off changes it.
        EXPECT_EQ(defaults.getBool("iPhoneSync.enabled").value_or(false), row.enabledAtLaunch || row.isOn);
        for (const auto& listener : listeners) EXPECT_TRUE(listener->started);
        // Rows that make no listener have no last one to look at.
        if (!listeners.empty()) {
            EXPECT_EQ(last().pskCode, generatedCode);
        }
    }
}

TEST_F(PhoneLinkServerTest, NewCodeLineShowsUntilThePostedReady) {
    auto& server = makeServer();
    server.setEnabled(true);
    executor.drain();
    last().events.ready(1);
    executor.drain();
    int announcements = 0;
    auto subscription = server.didChange.connect([&] { ++announcements; });
    server.makeNewCode();
    // The restart happens inside makeNewCode, but its ready arrives only as a posted task.
    EXPECT_EQ(server.status(), "New code. Pair your iPhone again with it.");
    // The old listener is stopped within makeNewCode itself, before anything is drained.
    EXPECT_TRUE(listeners.front()->stopped);
    executor.drain();
    EXPECT_EQ(server.status(), "New code. Pair your iPhone again with it.");
    last().events.ready(2);
    // Firing ready only posts a task, so the line is still there; the next drain runs the task and
    // clears it.
    EXPECT_EQ(server.status(), "New code. Pair your iPhone again with it.");
    executor.drain();
    EXPECT_EQ(server.status(), std::nullopt);
    EXPECT_TRUE(server.isListening());
    EXPECT_GT(announcements, 0);
}

// Time here is the executor's, so the ten seconds pass without waiting. Advancing 9.9 leaves the
// retry pending, and another 0.1 reaches ten and makes the second listener.
TEST_F(PhoneLinkServerTest, RestartsTenSecondsAfterAFailureUnlessSwitchedOff) {
    auto& server = makeServer();
    server.setEnabled(true);
    last().events.failed("Network is down");
    executor.drain();
    EXPECT_EQ(server.status(), "iPhone Sync stopped (Network is down). Retrying…");
    EXPECT_FALSE(server.isListening());
    executor.advance(9.9);
    EXPECT_FALSE(server.hasListener());
    EXPECT_EQ(listeners.size(), 1u);
    executor.advance(0.1);
    EXPECT_TRUE(server.hasListener());
    EXPECT_EQ(listeners.size(), 2u);

    // Failing again: retried again, without limit.
    last().events.failed("Network is down");
    executor.drain();
    executor.advance(10);
    EXPECT_EQ(listeners.size(), 3u);

    // Switched off during the wait: no listener is ever made.
    last().events.failed("Network is down");
    executor.drain();
    // Five seconds into the wait the link is switched off. The next 60 go well past the moment the
    // retry was due, and the count must stay at three.
    executor.advance(5);
    server.setEnabled(false);
    executor.advance(60);
    EXPECT_EQ(listeners.size(), 3u);
    EXPECT_FALSE(server.hasListener());
}

// Leftover partial files may be removed when a listener starts, but not while a session could
// still be writing one. Each row sets up the same folder and compares what is left.
TEST_F(PhoneLinkServerTest, CleansOnlyPartFilesAndOnlyWithNoConnectionOpen) {
    const std::set<std::string> all{"a.part", "B.PART", "c.part.txt", "d.part", "e.part"};
    struct Row {
        const char* label;
        std::set<std::string> left;
    };
    // On a first start a.part and the link e.part go. B.PART stays because the ending is matched
    // by case, c.part.txt because it ends differently, and d.part because it is a folder. With the
    // link off, or when start is called on a running listener, nothing is touched.
    const std::vector<Row> rows{
        {"link off", all},
        {"first start", {"B.PART", "c.part.txt", "d.part"}},
        {"second start", all},
        {"one connection open", all},
    };
    std::vector<int> peers;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        servers.clear();
        listeners.clear();
        // Holds the target of the link, outside the library, to show that removing the link leaves
        // the file it points to alone.
        TempFolder outside(root.path());
        const auto incoming = library.path() / ".incoming";
        std::filesystem::remove_all(incoming);
        // Can be repeated over an existing folder: it rewrites the files and ignores the error for
        // a link that is already there.
        const auto prepare = [&] {
            std::filesystem::create_directories(incoming / "d.part");
            for (const char* name : {"a.part", "B.PART", "c.part.txt"}) writeText(incoming / name, "x");
            writeText(incoming / "d.part" / "inside", "x");
            writeText(outside / "target", "keep");
            std::error_code ignored;
            std::filesystem::create_symlink(outside / "target", incoming / "e.part", ignored);
        };
        prepare();
        const std::string label = row.label;
        // A session that lasts until its connection is cancelled.
        runner = [](PhoneLinkConnection& connection) {
            try {
                connection.open(1);
                (void)connection.receive();
            } catch (const PhoneLinkError&) {
            }
        };
        // Set before the server is made, so start() acts on it. The runner above also has to be in
        // place by then.
        defaults.setBool("iPhoneSync.enabled", label != "link off");
        auto& server = makeServer();
        if (label == "second start") {
            server.start();
            prepare();  // leftovers again while the listener runs
            server.start();
        } else if (label == "one connection open") {
            server.start();
            last().events.ready(1);
            executor.drain();
            peers.push_back(connect(last()));
            // Waits until the session is really running; otherwise the restart might find no open
            // connection and the row would prove nothing.
            ASSERT_TRUE(pumpUntil([&] { return sessionsRunning() == 1; }));
            // The listener fails while the session goes on; the restart's start must leave
            // the partial files alone.
            last().events.failed("boom");
            executor.drain();
            prepare();
            executor.advance(10);
            // Confirms that the retry did start a second listener, so the untouched files come
            // from the open connection and not from a missing restart.
            EXPECT_EQ(listeners.size(), 2u);
        } else {
            server.start();
        }
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(incoming))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, row.left);
        // The folder must keep its content too, and the link's target its text.
        EXPECT_TRUE(std::filesystem::exists(incoming / "d.part" / "inside"));
        EXPECT_EQ(readText(outside / "target"), "keep");
    }
    servers.clear();
    for (int peer : peers) ::close(peer);
}

// A user may edit the code by hand. Input that can be read as a code is accepted and its file left
// as it is; anything else is replaced by a generated code.
TEST_F(PhoneLinkServerTest, LoadsAnEditedCodeFileAndReplacesAnInvalidOne) {
    struct Row {
        const char* label;
        std::optional<std::string> content;  // none: a directory in the file's place
        std::string code;
        bool rewritten;
    };
    const std::vector<Row> rows{
        {"lower case, trailing newline", "abcdefghjkmnpq23\n", "ABCD-EFGH-JKMN-PQ23", false},
        {"spaces and other grouping", " AB CDEF-GHJ KMNPQ 23 ", "ABCD-EFGH-JKMN-PQ23", false},
        {"grouped", "ABCD-EFGH-JKMN-PQ23", "ABCD-EFGH-JKMN-PQ23", false},
        {"15 symbols", "ABCD-EFGH-JKMN-PQ2", generatedCode, true},
        {"symbol outside the alphabet", "ABCD-EFGH-JKMN-PQ2I", generatedCode, true},
        {"empty", "", generatedCode, true},
        {"a directory", std::nullopt, generatedCode, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        servers.clear();
        std::filesystem::remove_all(codeFile.parent_path());
        std::filesystem::create_directories(codeFile.parent_path());
        std::filesystem::permissions(codeFile.parent_path(), std::filesystem::perms(0700));
        if (row.content) {
            writeText(codeFile, *row.content);
            // Wider permissions than the server uses, so the mode shows whether it wrote the file:
            // 0600 if replaced, still 0644 if kept.
            std::filesystem::permissions(codeFile, std::filesystem::perms(0644));
        } else {
            std::filesystem::create_directory(codeFile);
        }
        auto& server = makeServer();
        EXPECT_EQ(server.code(), row.code);
        if (row.content) {
            EXPECT_EQ(readText(codeFile), row.rewritten ? generatedCode : *row.content);
            EXPECT_EQ(modeOf(codeFile), row.rewritten ? 0600u : 0644u);
        } else {
            // A folder can't be overwritten by the file. The server still has a generated code to
            // work with and leaves the folder in place.
            EXPECT_TRUE(std::filesystem::is_directory(codeFile));
        }
    }

    // No file and no folder: both are made, the folder 0700 and the file 0600.
    servers.clear();
    std::filesystem::remove_all(data);
    auto& server = makeServer();
    EXPECT_EQ(server.code(), generatedCode);
    EXPECT_EQ(readText(codeFile), generatedCode);
    EXPECT_EQ(modeOf(codeFile), 0600u);
    EXPECT_EQ(modeOf(codeFile.parent_path()), 0700u);

    // XDG_DATA_HOME must be set at this point, because a path can't be built from a null pointer.
    EXPECT_EQ(ListeningPhoneLinkServer::defaultCodeFile(),
              std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Quorvel" / "iphone-sync-code");
}

TEST_F(PhoneLinkServerTest, NewCodeIsSavedAndUsedByTheNextListener) {
    // The comma operator makes the folder first and then passes on the file's path, so the write
    // finds its folder.
    writeText((std::filesystem::create_directories(codeFile.parent_path()), codeFile), "ABCD-EFGH-JKMN-PQ23");
    auto& server = makeServer();
    server.setEnabled(true);
    // The key came from the code in the file, which isn't the generated one. Without this check
    // the final comparison couldn't show a change.
    EXPECT_EQ(last().pskCode, "other");
    server.makeNewCode();
    EXPECT_EQ(server.code(), generatedCode);
    EXPECT_EQ(readText(codeFile), generatedCode);
    EXPECT_EQ(last().pskCode, generatedCode);
}

// With no random source the server must refuse to start and say why, never fall back to a weaker
// or empty code.
TEST_F(PhoneLinkServerTest, WithoutASecureRandomSourceNoCodeIsMade) {
    randomWorks = false;
    auto& server = makeServer();
    // An empty code stands for none at all, and no file is written for it.
    EXPECT_EQ(server.code(), "");
    EXPECT_FALSE(std::filesystem::exists(codeFile));
    server.setEnabled(true);
    EXPECT_EQ(server.status(), "iPhone Sync couldn't start: no secure random source is available.");
    EXPECT_TRUE(listeners.empty());

    // New Code keeps a working code when it cannot make a new one.
    servers.clear();
    writeText((std::filesystem::create_directories(codeFile.parent_path()), codeFile), "ABCD-EFGH-JKMN-PQ23");
    auto& second = makeServer();
    second.setEnabled(true);
    second.makeNewCode();
    EXPECT_EQ(second.code(), "ABCD-EFGH-JKMN-PQ23");
    EXPECT_EQ(readText(codeFile), "ABCD-EFGH-JKMN-PQ23");
    EXPECT_EQ(second.status(), "iPhone Sync couldn't start: no secure random source is available.");
    // The single listener is the second server's, made when it was switched on. The failed attempt
    // at a new code didn't restart it, so a paired phone can go on using the old code.
    EXPECT_EQ(listeners.size(), 1u);
}

// The id is created and stored while the first server is being made, and later servers read it
// back. A change would make this computer look like another one to a paired phone.
TEST_F(PhoneLinkServerTest, MacIdentityIsMadeOnceAndStoredValuesAreKept) {
    auto& first = makeServer();
    const auto stored = defaults.getString("iPhoneSync.macID");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(Uuid::parse(*stored));
    EXPECT_EQ(*stored, Uuid::parse(*stored)->text());  // upper case
    EXPECT_EQ(first.macID(), *stored);
    EXPECT_EQ(makeServer().macID(), *stored);

    defaults.setString("iPhoneSync.macID", "not-a-uuid");
    // A stored value is used as it stands, even when it isn't a UUID, and is not replaced.
    EXPECT_EQ(makeServer().macID(), "not-a-uuid");
    EXPECT_EQ(defaults.getString("iPhoneSync.macID"), "not-a-uuid");
    EXPECT_EQ(first.macName(), "Test Computer");
}

TEST_F(PhoneLinkServerTest, SwitchingOffCancelsEverySessionAndLateConnections) {
    // Each session says what it does, then waits for the phone until its connection ends.
    runner = [this](PhoneLinkConnection& connection) {
        // Sessions run on their own threads, so the activity is set through the executor, where
        // the server's other work happens.
        executor.post([this] { servers.back()->setActivity("Receiving from iPhone…"); });
        try {
            connection.open(1);
            (void)connection.receive();
        } catch (const PhoneLinkError&) {
        }
    };
    auto& server = makeServer();
    server.setEnabled(true);
    last().events.ready(7);
    executor.drain();
    const int peerA = connect(last());
    const int peerB = connect(last());
    EXPECT_EQ(server.openConnectionCount(), 2u);
    // Waits for both signs: the activity shows that a posted task has run, the count that both
    // sessions are under way.
    ASSERT_TRUE(pumpUntil([&] { return server.activity().has_value() && sessionsRunning() == 2; }));
    server.setStatus("A device tried to connect with the wrong code.");

    // Switching off empties the table and clears the activity at once, without waiting for the
    // threads. The status line stays, since it may explain to the user why something went wrong.
    server.setEnabled(false);
    EXPECT_EQ(server.openConnectionCount(), 0u);
    EXPECT_EQ(server.activity(), std::nullopt);
    EXPECT_EQ(server.status(), "A device tried to connect with the wrong code.");
    EXPECT_TRUE(peerSeesEnd(peerA));
    EXPECT_TRUE(peerSeesEnd(peerB));
    ASSERT_TRUE(pumpUntil([&] { return sessionsRunning() == 0; }));
    // The cancelled sessions have ended by now, and their ending must not replace the line with
    // one of its own.
    EXPECT_EQ(server.status(), "A device tried to connect with the wrong code.");

    // A connection the old listener accepted just before it stopped.
    const int peerC = connect(last());
    // The stopped listener can still deliver a connection. With the link off it must be closed and
    // never enter the table.
    EXPECT_TRUE(peerSeesEnd(peerC));
    EXPECT_EQ(server.openConnectionCount(), 0u);
    for (int peer : {peerA, peerB, peerC}) ::close(peer);
}

// The runner returns at once after posting an activity, so nobody cancels this session: the server
// itself has to remove it, close its end and clear the activity.
TEST_F(PhoneLinkServerTest, AnEndedSessionLeavesTheTableAndTheLastClearsActivity) {
    runner = [this](PhoneLinkConnection&) {
        executor.post([this] { servers.back()->setActivity("Checking originals for iPhone…"); });
    };
    auto& server = makeServer();
    server.setEnabled(true);
    const int peer = connect(last());
    ASSERT_TRUE(pumpUntil([&] { return sessionsRunning() == 0 && server.openConnectionCount() == 0; }));
    // The wait can end with tasks still queued, so they are run before the activity is checked.
    executor.drain();
    EXPECT_EQ(server.activity(), std::nullopt);
    EXPECT_TRUE(peerSeesEnd(peer));
    ::close(peer);
}

TEST_F(PhoneLinkServerTest, AnnouncementProblemsShowWhileListeningAndClearOnRegistering) {
    auto& server = makeServer();
    server.setEnabled(true);
    last().events.ready(5151);
    executor.drain();
    // Announcing begins once the listener is ready, with the port it reported. The assertion
    // protects the front() calls below.
    ASSERT_EQ(advertiserStarts->size(), 1u);
    EXPECT_EQ(advertiserStarts->front().type, "_quorvel._tcp");
    EXPECT_EQ(advertiserStarts->front().name, "Test Computer");
    EXPECT_EQ(advertiserStarts->front().port, 5151);

    (*advertiserCallback)({AdvertiserState::failed, "Daemon not running", ""});
    executor.drain();
    EXPECT_EQ(server.status(), "iPhone Sync can't announce this computer on the local network (Daemon not running).");
    // A failed announcement is only reported; the listener keeps running.
    EXPECT_TRUE(server.isListening());
    (*advertiserCallback)({AdvertiserState::registered, "", "Test Computer"});
    executor.drain();
    EXPECT_EQ(server.status(), std::nullopt);

    // Registering does not clear a line written since.
    (*advertiserCallback)({AdvertiserState::waiting, "no daemon yet", ""});
    executor.drain();
    // A newer line now stands where the announcement problem was. Registering may clear only the
    // announcement's own line, so this one has to survive.
    server.setStatus("iPhone disconnected. It will continue next time.");
    (*advertiserCallback)({AdvertiserState::registered, "", "Test Computer"});
    executor.drain();
    EXPECT_EQ(server.status(), "iPhone disconnected. It will continue next time.");
}

TEST_F(PhoneLinkServerTest, RealListenerAcceptsAPhoneWithTheCode) {
    runner = [](PhoneLinkConnection& connection) {
        try {
            connection.open(10);
            (void)connection.receive();
        } catch (const PhoneLinkError&) {
        }
    };
    // Only the listener factory is replaced. The session wrapper from services() stays, so the
    // fixture still counts and waits for the sessions.
    auto serviceSet = services();
    serviceSet.makeListener = tlsListenerFactory("127.0.0.1");
    servers.push_back(std::make_unique<ListeningPhoneLinkServer>(std::move(serviceSet)));
    auto& server = *servers.back();
    server.setEnabled(true);
    // Becoming ready is reported through the executor, so the server isn't listening until the
    // pump has run that task.
    EXPECT_FALSE(server.isListening());
    ASSERT_TRUE(pumpUntil([&] { return server.isListening(); }));
    ASSERT_TRUE(server.port());

    std::unique_ptr<LinkTestClient> client;
    // The phone connects on a second thread because this one has to keep draining the executor for
    // the server to take the connection in.
    std::thread phone([&] {
        try {
            client = LinkTestClient::connect(*server.port(), server.code());
        } catch (const PhoneLinkError&) {
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return server.openConnectionCount() == 1; }));
    // The join comes before client is read, since the other thread assigns it.
    phone.join();
    ASSERT_TRUE(client);
    // The phone hangs up, which ends the session's receive; the server must then drop the
    // connection without being switched off.
    client->cancel();
    ASSERT_TRUE(pumpUntil([&] { return sessionsRunning() == 0 && server.openConnectionCount() == 0; }));

    server.setEnabled(false);
    EXPECT_FALSE(server.isListening());
}

}  // namespace
}  // namespace quorvel
