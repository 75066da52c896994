// The desktop services the views call: revealing files through a FileManager1 service on a
// private session bus (and the folder fallback without one), the real clipboard of the
// offscreen platform, the snapshot name, and the views reaching them through QML.
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/controls/Commands.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/support/PrivateSessionBus.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// Keeps each call as its own list, so one call with two paths can be told from two calls with one
// path each.
struct RecordingRevealer : FileRevealer {
    std::vector<std::vector<fs::path>> calls;
    void reveal(const std::vector<fs::path>& paths) override { calls.push_back(paths); }
};

// Collects texts in call order and leaves the system clipboard alone.
struct RecordingClipboard : Clipboard {
    QStringList texts;
    void setText(const QString& text) override { texts << text; }
};

// A connection of its own to the test's bus; the name is dropped when the test ends.
class BusConnection {
public:
    // Qt keeps connections by name, and asking for a name in use gives back the existing
    // connection, so names that are alive together must differ.
    BusConnection(const PrivateSessionBus& bus, const QString& name) : name_(name) {
        connection_ = QDBusConnection::connectToBus(bus.address(), name);
    }
    // Drops the name, so a later test can open "views" again on another bus. The link itself
    // closes once the last QDBusConnection object referring to it is gone, here the member
    // destroyed right after this body.
    ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& operator*() { return connection_; }

private:
    QString name_;
    // A placeholder that is not connected, replaced in the constructor's body.
    QDBusConnection connection_{QString()};
};

}  // namespace

// What a file manager was asked to show.
class FileManagerRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<QStringList> calls;

public slots:
    // Qt matches an incoming call by slot name and argument types, so the unused second string has
    // to stay in the signature for the call to be delivered.
    void ShowItems(const QStringList& uris, const QString&) { calls.push_back(uris); }
};

// Stands in for the desktop's URL opener.
class OpenedURLs : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// QtTest runs the private slots as tests in the order they are declared; initTestCase,
// cleanupTestCase and init are hooks it calls by name and not tests.
class DesktopServicesTest : public QObject {
    Q_OBJECT

private:
    OpenedURLs opened_;

private slots:
    // The slot is given as a string, so renaming open would still compile and then fail to receive
    // URLs. Just the file scheme is redirected.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened_, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init() { opened_.urls.clear(); }

    // Paths are treated as bytes, not text. The two bytes of an é become %C3%A9, and a lone 0xFF,
    // which is not valid UTF-8 and would be lost in a QString, becomes %FF. The slashes stay,
    // while #, ? and % are escaped because they have a meaning of their own in a URI.
    void fileURIsKeepEveryByte() {
        const struct {
            const char* path;
            const char* uri;
        } cases[] = {
            {"/tmp/a b#1.jpg", "file:///tmp/a%20b%231.jpg"},
            {"/tmp/100%.jpg", "file:///tmp/100%25.jpg"},
            {"/tmp/caf\xC3\xA9/x?.dng", "file:///tmp/caf%C3%A9/x%3F.dng"},
            {"/tmp/raw\xFF.cr2", "file:///tmp/raw%FF.cr2"},
        };
        for (const auto& c : cases) QCOMPARE(fileURI(fs::path(c.path)), QString::fromLatin1(c.uri));
    }

    void revealAsksTheFileManagerOnce() {
        PrivateSessionBus bus;
        // Skipped rather than failed, since a machine without dbus-daemon says nothing about the
        // revealer.
        if (bus.address().isEmpty()) QSKIP("dbus-daemon could not start");
        BusConnection serviceConnection(bus, QStringLiteral("file-manager"));
        // Service and caller use separate connections, so the request travels through the daemon
        // as it would between two programs. The bus is declared first and so outlives both.
        BusConnection viewsConnection(bus, QStringLiteral("views"));
        QDBusConnection& service = *serviceConnection;
        FileManagerRecorder recorder;
        // The object is exported before the service name is claimed, so a caller that sees the
        // name also finds the object.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &recorder,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        const fs::path folder = fs::temp_directory_path();
        DesktopFileRevealer revealer(*viewsConnection);
        revealer.reveal({folder / "a b#1.jpg"});
        // The call is delivered by the event loop, hence the polling instead of a plain
        // comparison.
        QTRY_COMPARE(recorder.calls.size(), std::size_t{1});
        QCOMPARE(recorder.calls[0].size(), 1);
        // The literal ending pins the escaping on its own; the next comparison uses fileURI and
        // would not notice a mistake shared by both sides.
        QVERIFY(recorder.calls[0][0].endsWith(QStringLiteral("/a%20b%231.jpg")));
        QCOMPARE(recorder.calls[0][0], fileURI(folder / "a b#1.jpg"));

        // Two files must arrive as one ShowItems call with two URIs, in the order given, so the
        // total goes from 1 to 2.
        revealer.reveal({folder / "one.jpg", folder / "raw\xFF.cr2"});
        QTRY_COMPARE(recorder.calls.size(), std::size_t{2});
        QCOMPARE(recorder.calls[1], (QStringList{fileURI(folder / "one.jpg"), fileURI(folder / "raw\xFF.cr2")}));
        QVERIFY(recorder.calls[1][1].endsWith(QStringLiteral("/raw%FF.cr2")));
        // An absence can't be polled for, so a late fallback gets a moment to show up before the
        // check that no folder was opened.
        QTest::qWait(50);
        QVERIFY(opened_.urls.isEmpty());
    }

    void withoutAFileManagerTheFolderOpens() {
        PrivateSessionBus bus;
        if (bus.address().isEmpty()) QSKIP("dbus-daemon could not start");
        BusConnection viewsConnection(bus, QStringLiteral("views"));
        // Unescaped, the # would start a URL fragment and cut the path to "Trip ". The folder is
        // not created here, as the handler merely records the URL.
        const fs::path folder = fs::temp_directory_path() / "Trip #2";
        DesktopFileRevealer revealer(*viewsConnection);
        // The files lie in different folders, yet one URL is expected: the folder of the first
        // file.
        revealer.reveal({folder / "a.jpg", fs::temp_directory_path() / "b.jpg"});
        QTRY_COMPARE(opened_.urls.size(), 1);
        QCOMPARE(opened_.urls[0].toLocalFile(), QString::fromStdString(folder.string()));

        // No bus at all: at once.
        DesktopFileRevealer offline(QDBusConnection(QStringLiteral("no bus")));
        // The connection name was never opened, so there is no bus to wait for; the plain
        // comparison below requires the folder to be opened before reveal returns.
        offline.reveal({folder / "a.jpg"});
        QCOMPARE(opened_.urls.size(), 2);
        // An empty list opens nothing, so the count stays at 2.
        revealer.reveal({});
        QTest::qWait(50);
        QCOMPARE(opened_.urls.size(), 2);
    }

    void copyFilmCardLinkReplacesTheClipboard() {
        ViewHarness harness({.photos = 2});
        auto model = harness.makeModel();
        model->launch();
        SystemClipboard clipboard;
        // The clipboard takes ownership in setMimeData, so this is not deleted here.
        auto* data = new QMimeData;
        data->setText(QStringLiteral("old"));
        data->setHtml(QStringLiteral("<b>old</b>"));
        QGuiApplication::clipboard()->setMimeData(data);

        // Without an active photo there is nothing to link to: the old content must survive and no
        // message may appear. The message is cleared first so that one found afterwards can only
        // come from the copy.
        model->setActiveID(std::nullopt);
        model->setMessage(std::nullopt);
        copyFilmCardLink(*model, clipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        QVERIFY(!model->message());

        model->setActiveID(harness.fixture().photos().front().id);
        const auto link = model->filmCardURL();
        // Stops the test before the optional is dereferenced below.
        QVERIFY(link);
        copyFilmCardLink(*model, clipboard);
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(now->text(), QString::fromStdString(*link));
        // The old HTML has to go along with the old text, or a rich-text editor could still paste
        // the earlier content.
        QVERIFY(!now->hasHtml());
        QCOMPARE(model->message(), std::optional<std::string>("Copied Film Card link"));
    }

    void theViewsReachTheServicesThroughQml() {
        ViewHarness harness({.photos = 2});
        auto model = harness.makeModel();
        model->launch();
        RecordingRevealer revealer;
        RecordingClipboard clipboard;
        // Declared after the model and both recorders, so it is destroyed before them.
        DesktopServices services(*model, revealer, clipboard);
        // Installed before the page is shown, because the page's functions call DesktopServices by
        // name.
        services.install(harness.engine(model.get()));
        const fs::path qml = harness.fixture().root() / "Caller.qml";
        // The stream is a temporary that closes at the end of this statement, so the page is
        // complete on disk before it is loaded.
        std::ofstream(qml) << "import QtQuick\nimport Quorvel.Shell\nItem {\n"
                              "  function reveal(ids) { DesktopServices.revealPhotos(ids) }\n"
                              "  function copy() { DesktopServices.copyFilmCardLink() }\n"
                              "  function name() { return DesktopServices.snapshotName() }\n}\n";
        QQuickWindow* window = harness.show(QUrl::fromLocalFile(QString::fromStdString(qml.string())), {100, 100}, model.get());
        QVERIFY(window);
        QQuickItem* caller = window->contentItem()->childItems().front();

        const CatalogPhoto& first = harness.fixture().photos()[0];
        const CatalogPhoto& second = harness.fixture().photos()[1];
        // The text in the middle is no valid id. It must be dropped without spoiling the rest,
        // leaving the first and second photo's paths in order.
        const QStringList ids = {QString::fromStdString(first.id.text()), QStringLiteral("not an id"),
                                 QString::fromStdString(second.id.text())};
        // Untyped QML function parameters and results are QVariant to the meta-object system; with
        // another argument type invokeMethod would not find the function and would return false.
        QVERIFY(QMetaObject::invokeMethod(caller, "reveal", Q_ARG(QVariant, QVariant(ids))));
        QCOMPARE(revealer.calls.size(), std::size_t{1});
        QCOMPARE(revealer.calls[0], (std::vector<fs::path>{first.path, second.path}));

        model->setActiveID(second.id);
        QVERIFY(QMetaObject::invokeMethod(caller, "copy"));
        QCOMPARE(clipboard.texts, QStringList{QString::fromStdString(*model->filmCardURL())});
        QVariant name;
        QVERIFY(QMetaObject::invokeMethod(caller, "name", Q_RETURN_ARG(QVariant, name)));
        // The rest of the name depends on the current time, so just the start is compared here.
        QVERIFY(name.toString().startsWith(QStringLiteral("Snapshot ")));
    }

    void snapshotNamesGiveTheShortTime() {
        // The 30 seconds must not appear: 15:04:30 becomes 15:04 in German and 3:04 with a
        // day-half marker in US English.
        const QDateTime now(QDate(2025, 6, 1), QTime(15, 4, 30));
        // Changes the locale for the whole process and is not put back, so a test added after this
        // one would run under en_US.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(snapshotName(now), QStringLiteral("Snapshot 15:04"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Compares the beginning alone, because the kind of space before PM differs between
        // versions of the locale data.
        QVERIFY(snapshotName(now).startsWith(QStringLiteral("Snapshot 3:04")));
        QVERIFY(!snapshotName(now).contains(QStringLiteral("2025")));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes before the application object, so that Qt's start-up already runs with this home.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::testing::DesktopServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopServicesTest.moc"
