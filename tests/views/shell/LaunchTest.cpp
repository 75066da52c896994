// Launches of the built program in a session of the test's own (temporary home, a private
// session bus or none): which launch claims the name, which hands its links over and exits,
// what the running instance receives, and quitting on SIGTERM with a save pending.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "catalog/Catalog.hpp"
#include "model/FilmLink.hpp"
#include "model/PresetStore.hpp"
#include "model/UserPreset.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "support/TempFolder.hpp"
#include "views/shell/SingleInstance.hpp"
#include "views/support/LibraryFixture.hpp"
#include "views/support/PrivateSessionBus.hpp"

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// Starting the program takes seconds on a loaded machine.
constexpr int kStartMs = 60000;

QString filmLink(const std::string& name) {
    UserPreset preset;
    preset.name = name;
    preset.look = PhotoLook::honey;
    return QString::fromStdString(FilmLink::url(preset, 400));
}


// Spins the event loop (so a service of the test's own answers) until `done` or the timeout.
template <typename Done>
bool waitUntil(Done done, int timeoutMs = kStartMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    return true;
}

bool hasFinished(QProcess& process, int timeoutMs = kStartMs) {
    return waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
}

// SIGTERM, then the exit code; -1 for a crash or no exit in time.
int terminate(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!hasFinished(process)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A recording org.freedesktop.Application under the program's name on the test's connection.
struct Recorder {
    QStringList opened;
    int activations = 0;
    ApplicationService service{[this](const std::string& url) { opened << QString::fromStdString(url); },
                               [this] { ++activations; }};
};

// One user's session: a temporary home whose settings name `library`, and a private session
// bus or none.
struct Session {
    TempFolder home;
    std::unique_ptr<PrivateSessionBus> bus;
    fs::path library;
    std::optional<QDBusConnection> connection;

    explicit Session(bool withBus, fs::path libraryFolder = {}) {
        library = libraryFolder.empty() ? home / "Library" : libraryFolder;
        fs::create_directories(home / "config" / "Quorvel");
        // A library named in the settings, not on the command line: the launch stays a plain one,
        // and no card watcher or link server starts.
        std::ofstream(home / "config" / "Quorvel" / "defaults.json")
            << "{\"libraryPath\": \"" << library.string() << "\"}\n";
        if (withBus) {
            bus = std::make_unique<PrivateSessionBus>();
            connection = QDBusConnection::connectToBus(bus->address(), QStringLiteral("test-%1").arg(quintptr(this)));
        }
    }
    ~Session() {
        if (connection) QDBusConnection::disconnectFromBus(connection->name());
    }

    std::unique_ptr<QProcess> launch(const QStringList& arguments) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char* name, const fs::path& path) {
            env.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        set("HOME", home.path());
        set("XDG_CONFIG_HOME", home / "config");
        set("XDG_DATA_HOME", home / "data");
        set("XDG_CACHE_HOME", home / "cache");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        set("XDG_RUNTIME_DIR", home / "runtime");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   bus ? bus->address() : QStringLiteral("unix:path=") + QString::fromStdString((home / "no-bus").string()));
        process->setProcessEnvironment(env);
        process->setProgram(QStringLiteral(QUORVEL_EXECUTABLE));
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        return process;
    }

    bool nameHeld() const {
        return connection && connection->interface()->isServiceRegistered(QString::fromLatin1(kApplicationBusName));
    }
    // Whether `process` is the one holding the name.
    bool nameHeldBy(const QProcess& process) const {
        if (!nameHeld()) return false;
        const QString owner = connection->interface()->serviceOwner(QString::fromLatin1(kApplicationBusName));
        return connection->interface()->servicePid(owner).value() == static_cast<uint>(process.processId());
    }
    bool claimForRecorder(Recorder& recorder) {
        return connection && SingleInstance::claim(*connection, recorder.service);
    }
    // The names of the presets saved in the session's settings file, in order.
    QStringList presets() const {
        PersistedUserDefaults defaults(home / "config" / "Quorvel" / "defaults.json");
        const PresetStore store(defaults);
        QStringList names;
        for (const auto& preset : store.presets()) names << QString::fromStdString(preset.name);
        return names;
    }
    // The launch has opened its library (its window has appeared and the quit signals are set).
    static bool opened(const fs::path& libraryFolder) { return fs::exists(libraryFolder / "Catalog.lock"); }
};

}  // namespace

class LaunchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!PrivateSessionBus().address().isEmpty()); }

    // A second plain launch with nothing to say raises the running instance; with links it hands
    // them over in order (non-links dropped); either way it exits 0 without a window of its own.
    // Launches with their own library or a benchmark stay out of it.
    void launchesBesideARecordingInstance() {
        struct Case {
            const char* label;
            QStringList arguments;
            bool forwards;
            QStringList opened;
            int activations;
        };
        const QString dusk = filmLink("Dusk");
        const QString other = QStringLiteral("https://example.com/elsewhere");
        const QList<Case> cases = {
            {"nothing: Activate", {}, true, {}, 1},
            {"links: Open, in order", {dusk, QStringLiteral("photo.jpg"), other}, true, {dusk, other}, 0},
            {"-libraryPath: runs alone", {QStringLiteral("-libraryPath"), QStringLiteral("@own"), dusk}, false, {}, 0},
            {"-benchmark: runs alone", {QStringLiteral("-benchmark"), QStringLiteral("x"), dusk}, false, {}, 0},
        };
        for (const Case& c : cases) {
            Session session(true);
            Recorder recorder;
            QVERIFY2(session.claimForRecorder(recorder), c.label);
            QStringList arguments = c.arguments;
            const fs::path own = session.home / "Own Library";
            arguments.replaceInStrings(QStringLiteral("@own"), QString::fromStdString(own.string()));
            auto second = session.launch(arguments);
            if (c.forwards) {
                QVERIFY2(hasFinished(*second), c.label);
                QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0, c.label);
                QVERIFY2(!fs::exists(session.library / "Catalog.lock"), c.label);  // no library opened, no window
            } else {
                // Its own library opens, so it runs; and the running instance heard nothing.
                const fs::path opens = c.arguments.contains(QStringLiteral("-libraryPath")) ? own : session.library;
                QVERIFY2(waitUntil([&] { return Session::opened(opens); }), c.label);
                QTest::qWait(300);
                QVERIFY2(second->state() == QProcess::Running, c.label);
                QVERIFY2(terminate(*second) == 0, c.label);
            }
            QVERIFY2(recorder.opened == c.opened, qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.label),
                                                                                          recorder.opened.join(u' '))));
            QVERIFY2(recorder.activations == c.activations, c.label);
        }
    }

    // With the name held by a running program on an empty library, a second given a film link
    // exits 0 and the first keeps the preset.
    void aSecondLaunchHandsItsLinkToTheFirst() {
        Session session(true);
        auto first = session.launch({});
        QVERIFY(waitUntil([&] { return session.nameHeldBy(*first); }));
        auto second = session.launch({filmLink("Dusk")});
        QVERIFY(hasFinished(*second));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(terminate(*first), 0);
        QCOMPARE(session.presets(), QStringList{QStringLiteral("Dusk")});
    }

    // Each alone, none hanging: a plain launch on no bus, a holder that never answers, and a
    // launch with its own library beside no one (it claims nothing).
    void launchesThatRunAlone() {
        {
            Session session(false);
            auto alone = session.launch({filmLink("Dusk")});
            QVERIFY(waitUntil([&] { return !session.presets().isEmpty(); }));
            QCOMPARE(terminate(*alone), 0);
            QCOMPARE(session.presets(), QStringList{QStringLiteral("Dusk")});  // handled once: no "Dusk 2"
        }
        {
            Session session(true);
            Recorder silent;
            QVERIFY(session.claimForRecorder(silent));
            auto second = session.launch({filmLink("Dusk")});
            // The test's loop does not run, so the holder never answers.
            QVERIFY(!second->waitForFinished(kForwardTimeoutMs + 3000));
            QVERIFY(waitUntil([&] { return !session.presets().isEmpty(); }));
            QCOMPARE(terminate(*second), 0);
            QCOMPARE(session.presets(), QStringList{QStringLiteral("Dusk")});
        }
        {
            Session session(true);
            const fs::path own = session.home / "Own Library";
            auto launch = session.launch({QStringLiteral("-libraryPath"), QString::fromStdString(own.string())});
            QVERIFY(waitUntil([&] { return Session::opened(own); }));
            QTest::qWait(300);
            QVERIFY(!session.nameHeld());
            QCOMPARE(terminate(*launch), 0);
        }
    }

    // Two launches at once: the bus lets one claim; the other forwards its link (exit 0) or,
    // when no answer comes in time, runs alone; none hangs.
    void twoLaunchesRacing() {
        Session session(true);
        auto a = session.launch({filmLink("Dusk")});
        auto b = session.launch({filmLink("Dawn")});
        QVERIFY(waitUntil([&] { return session.nameHeldBy(*a) || session.nameHeldBy(*b); }));
        QProcess& holder = session.nameHeldBy(*a) ? *a : *b;
        QProcess& other = &holder == a.get() ? *b : *a;
        const bool forwarded = hasFinished(other, kForwardTimeoutMs + 5000);
        if (forwarded) QCOMPARE(other.exitCode(), 0);
        QCOMPARE(holder.state(), QProcess::Running);
        QCOMPARE(terminate(holder), 0);
        if (!forwarded) QCOMPARE(terminate(other), 0);
        if (forwarded) {
            QStringList presets = session.presets();
            presets.sort();
            QCOMPARE(presets, (QStringList{QStringLiteral("Dawn"), QStringLiteral("Dusk")}));
        }
    }

    // SIGTERM right after a forwarded link changed the active photo (its save pending): the
    // program saves, empties the write-ahead log and exits 0; the recipe is there on reload.
    void sigtermSavesAForwardedChange() {
        LibraryFixture fixture({.photos = 1});
        Session session(true, fixture.libraryFolder());
        auto first = session.launch({});
        QVERIFY(waitUntil([&] { return session.nameHeldBy(*first); }));
        auto second = session.launch({filmLink("Dusk")});
        QVERIFY(hasFinished(*second));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(terminate(*first), 0);

        const fs::path wal = fixture.libraryFolder() / "Catalog.sqlite-wal";
        QVERIFY(!fs::exists(wal) || fs::file_size(wal) == 0);
        ManualExecutor executor;
        CatalogServices services;
        services.executor = &executor;
        Catalog reloaded(std::move(services), fixture.libraryFolder());
        reloaded.load();
        QVERIFY(!reloaded.loadFailed());
        QCOMPARE(reloaded.photo(fixture.photos()[0].id)->recipe.look, PhotoLook::honey);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quorvel::testing::LaunchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LaunchTest.moc"
