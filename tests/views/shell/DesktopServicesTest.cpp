// The desktop services the views call: revealing files through a FileManager1 service on a
// private session bus (and the folder fallback without one), the real clipboard of the
// offscreen platform, and the snapshot name.
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// A dbus-daemon of the test's own, so no desktop session is touched.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (daemon_.waitForReadyRead(10000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool isRunning() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace

// What a file manager was asked to show.
class FileManagerRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<QStringList> calls;

public slots:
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

class DesktopServicesTest : public QObject {
    Q_OBJECT

private:
    OpenedURLs opened_;

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened_, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init() { opened_.urls.clear(); }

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
        if (!bus.isRunning()) QSKIP("dbus-daemon could not start");
        QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
        FileManagerRecorder recorder;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &recorder,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        const fs::path folder = fs::temp_directory_path();
        DesktopFileRevealer revealer(bus.connect(QStringLiteral("views")));
        revealer.reveal({folder / "a b#1.jpg"});
        QTRY_COMPARE(recorder.calls.size(), std::size_t{1});
        QCOMPARE(recorder.calls[0].size(), 1);
        QVERIFY(recorder.calls[0][0].endsWith(QStringLiteral("/a%20b%231.jpg")));
        QCOMPARE(recorder.calls[0][0], fileURI(folder / "a b#1.jpg"));

        revealer.reveal({folder / "one.jpg", folder / "raw\xFF.cr2"});
        QTRY_COMPARE(recorder.calls.size(), std::size_t{2});
        QCOMPARE(recorder.calls[1], (QStringList{fileURI(folder / "one.jpg"), fileURI(folder / "raw\xFF.cr2")}));
        QVERIFY(recorder.calls[1][1].endsWith(QStringLiteral("/raw%FF.cr2")));
        QTest::qWait(50);
        QVERIFY(opened_.urls.isEmpty());
    }

    void withoutAFileManagerTheFolderOpens() {
        PrivateSessionBus bus;
        if (!bus.isRunning()) QSKIP("dbus-daemon could not start");
        const fs::path folder = fs::temp_directory_path() / "Trip #2";
        DesktopFileRevealer revealer(bus.connect(QStringLiteral("views")));
        revealer.reveal({folder / "a.jpg", fs::temp_directory_path() / "b.jpg"});
        QTRY_COMPARE(opened_.urls.size(), 1);
        QCOMPARE(opened_.urls[0].toLocalFile(), QString::fromStdString(folder.string()));

        // No bus at all: at once.
        DesktopFileRevealer offline(QDBusConnection(QStringLiteral("no bus")));
        offline.reveal({folder / "a.jpg"});
        QCOMPARE(opened_.urls.size(), 2);
        revealer.reveal({});
        QTest::qWait(50);
        QCOMPARE(opened_.urls.size(), 2);
    }

    void copyFilmCardLinkReplacesTheClipboard() {
        ViewHarness harness({.photos = 2});
        auto model = harness.makeModel();
        model->launch();
        SystemClipboard clipboard;
        auto* data = new QMimeData;
        data->setText(QStringLiteral("old"));
        data->setHtml(QStringLiteral("<b>old</b>"));
        QGuiApplication::clipboard()->setMimeData(data);

        model->setActiveID(std::nullopt);
        model->setMessage(std::nullopt);
        copyFilmCardLink(*model, clipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        QVERIFY(!model->message());

        model->setActiveID(harness.fixture().photos().front().id);
        const auto link = model->filmCardURL();
        QVERIFY(link);
        copyFilmCardLink(*model, clipboard);
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(now->text(), QString::fromStdString(*link));
        QVERIFY(!now->hasHtml());
        QCOMPARE(model->message(), std::optional<std::string>("Copied Film Card link"));
    }

    void snapshotNamesGiveTheShortTime() {
        const QDateTime now(QDate(2025, 6, 1), QTime(15, 4, 30));
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(snapshotName(now), QStringLiteral("Snapshot 15:04"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(snapshotName(now).startsWith(QStringLiteral("Snapshot 3:04")));
        QVERIFY(!snapshotName(now).contains(QStringLiteral("2025")));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::testing::DesktopServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopServicesTest.moc"
