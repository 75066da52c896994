// The pairing and handoff import sheets in their slots, with the real model: the pairing
// sheet over the real link server (scripted listener), the handoff sheet over a temporary
// handoff folder. Controls by objectName, outside text shown literally and elided, Return
// and Escape; screenshots pairing-sheet and handoff-sheet.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <string>

#include "views/linksheets/PhoneServices.hpp"
#include "views/linksheets/PhoneSheetRigs.hpp"

// Drives the two sheets as real QML windows, one test function each. A test builds a model and a
// recording clipboard, installs PhoneServices in the engine, names the sheet in the testSlot
// context property and only then shows the host file, which needs these when it loads. From there
// it acts through clicks, keys and, once, a direct call, and reads results back from items found
// by objectName. The QML modules are linked in as static plugins, so they must be imported here or
// their types would not be found.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LinkSheetsPlugin)

namespace quorvel::testing {

namespace {

// The source folder is joined to the path at compile time, so the host file is read from the
// source tree and not from the build's resources.
QUrl hostFor() {
    return QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/linksheets/PhoneSheetHost.qml"));
}

// A missing item gives a marker with its name instead of an empty string, so a failed comparison
// tells a missing control from one without text.
QString textOf(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Visibility includes that of the parents, so a control inside a hidden box counts as not shown.
// So does one that QML has not created.
bool shows(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item && item->isVisible();
}

}  // namespace

class LinkSheetsSmoke : public QObject {
    Q_OBJECT

private slots:
    void pairingSheet() {
        ViewHarness harness;
        TempFolder data;
        LinkScript script{data / "iphone-sync-code"};
        AppModelEnvironment env = harness.environment();
        // The factory has to be replaced before env is moved into the model. It captures script,
        // harness and data by reference, and all three are declared before the model, so they
        // outlive it.
        env.makeSyncServer = [&](Catalog&) -> std::unique_ptr<PhoneLinkServer> {
            return script.make(*harness.environment().executor, harness.defaults(), data / "Library");
        };
        auto model = std::make_unique<AppModel>(std::move(env));
        model->launch();
        RecordingClipboard clipboard;
        PhoneServices services(*model, clipboard);
        QQmlEngine& engine = harness.engine(model.get());
        services.install(engine);
        engine.rootContext()->setContextProperty(QStringLiteral("testSlot"), QStringLiteral("PairingSheet"));
        QQuickWindow* window = harness.show(hostFor(), QSize(480, 520), model.get());
        QVERIFY(window);
        QQuickItem* root = window->contentItem()->childItems().front();

        // Off: title, explanation, switch and Done only.
        for (const char* name : {"syncTitle", "syncExplanation", "syncSwitch", "doneButton"}) QVERIFY2(shows(*window, name), name);
        for (const char* name : {"codeBox", "statusText", "countLine", "newCodeButton"}) QVERIFY2(!shows(*window, name), name);

        click(*window, *findItem(*window, "syncSwitch"));
        QTRY_VERIFY(shows(*window, "codeBox"));
        // The switch starts the server, but the script has not reported it ready yet, so this text
        // holds until script.ready below.
        QCOMPARE(textOf(*window, "statusText"), QStringLiteral("Starting…"));
        QVERIFY(shows(*window, "newCodeButton"));
        auto& server = model->iPhoneSync();
        QVERIFY(script.ready(server));
        QTRY_COMPARE(textOf(*window, "statusText"), QStringLiteral("Ready for your iPhone"));

        // A device name of 500 characters with markup: literal, plain and elided.
        std::string device = "<b>bold</b><img src=x>";
        // Pads the 22 characters of markup with 478 of "x". The tags stay in front, where rich
        // text would have swallowed them.
        device.resize(500, 'x');
        // The cast holds because the factory above supplied this server from script.make, whose
        // result SyncRig also keeps as a ListeningPhoneLinkServer.
        static_cast<ListeningPhoneLinkServer&>(server).setLastDevice(device);
        static_cast<ListeningPhoneLinkServer&>(server).countReceivedPhoto();
        QQuickItem* status = findItem(*window, "statusText");
        QTRY_COMPARE(status->property("text").toString(), QStringLiteral("Ready for ") + QString::fromStdString(device));
        QCOMPARE(status->property("textFormat").toInt(), int(Qt::PlainText));
        // The text property keeps all the characters even when the drawn text is cut, so the
        // eliding has to be checked through truncated.
        QTRY_VERIFY(status->property("truncated").toBool());
        QVERIFY(status->width() <= 480);
        QCOMPARE(textOf(*window, "countLine"), QStringLiteral("1 received since Quorvel opened."));
        screenshot(*window, QStringLiteral("pairing-sheet"));

        // Copy, then a new code through the confirmation.
        const QString code = textOf(*window, "codeText");
        QCOMPARE(code.size(), 19);
        click(*window, *findItem(*window, "copyCodeButton"));
        QCOMPARE(clipboard.texts, QStringList{code});
        click(*window, *findItem(*window, "newCodeButton"));
        QQuickItem* confirm = nullptr;
        // The lookup is inside the retried condition because the alert may be created some time
        // after the click. A pointer fetched once beforehand could stay null.
        QTRY_VERIFY((confirm = findItem(*window, QStringLiteral("alertButton0"))) && confirm->isVisible());
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("New Code"));
        QCOMPARE(textOf(*window, "alertMessage"), QStringLiteral("Make a new pairing code?"));
        click(*window, *confirm);
        QTRY_VERIFY(textOf(*window, "codeText") != code);

        // Return presses Done.
        key(*window, Qt::Key_Return);
        QTRY_COMPARE(root->property("dismissals").toInt(), 1);
    }

    void handoffSheet() {
        HandoffWorld world;
        // The two items differ in each thing a row can vary: markup in the texts against a plain
        // name, RAW against HEIC, and a size against a width of 0, which hides it.
        const Uuid marked = handoffID(1), plain = handoffID(2);
        world.write(marked, {.name = "<b>IMG<img src=x>.DNG", .device = "<i>Anna</i>"});
        world.write(plain, {.name = "IMG_0002.HEIC", .format = CaptureFormat::processed, .width = 0});
        RecordingClipboard clipboard;
        PhoneServices services(*world.model, clipboard);
        QQmlEngine& engine = world.harness.engine(world.model.get());
        services.install(engine);
        engine.rootContext()->setContextProperty(QStringLiteral("testSlot"), QStringLiteral("HandoffSheet"));
        QQuickWindow* window = world.harness.show(hostFor(), QSize(660, 480), world.model.get());
        QVERIFY(window);
        QQuickItem* root = window->contentItem()->childItems().front();

        // The appearance refreshes and chooses everything.
        QTRY_VERIFY_WITH_TIMEOUT(shows(*window, "handoffRow1"), 10000);
        QTRY_COMPARE(textOf(*window, "importSelectedButton"), QStringLiteral("Import Selected (2)"));
        QCOMPARE(textOf(*window, "selectAllButton"), QStringLiteral("Deselect All"));
        QVERIFY(!shows(*window, "emptyState"));
        QVERIFY(!shows(*window, "loadingState"));
        // The rows are in the store's order; find the marked one by its name.
        const int m = textOf(*window, "handoffName0").startsWith(QLatin1String("<b>")) ? 0 : 1;
        // The suffixes of the two rows' object names. If the marked item is in row 0, mi is "0"
        // and pi is "1"; otherwise they swap.
        const QByteArray mi = QByteArray::number(m), pi = QByteArray::number(1 - m);
        QCOMPARE(textOf(*window, "handoffName" + mi), QStringLiteral("<b>IMG<img src=x>.DNG"));
        QCOMPARE(findItem(*window, "handoffName" + mi)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(textOf(*window, "handoffDevice" + mi), QStringLiteral("<i>Anna</i>"));
        QCOMPARE(findItem(*window, "handoffDevice" + mi)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(textOf(*window, "handoffTileLabel" + mi), QStringLiteral("RAW"));
        QCOMPARE(textOf(*window, "handoffTileLabel" + pi), QStringLiteral("HEIC"));
        QVERIFY(shows(*window, "handoffSize" + mi));
        QVERIFY(!shows(*window, "handoffSize" + pi));
        screenshot(*window, QStringLiteral("handoff-sheet"));

        // A row click takes one item out of the selection.
        click(*window, *findItem(*window, "handoffTile" + pi));
        QTRY_COMPARE(textOf(*window, "importSelectedButton"), QStringLiteral("Import Selected (1)"));
        QCOMPARE(textOf(*window, "selectAllButton"), QStringLiteral("Select All"));

        // Import, and Escape at once: the sheet goes, the import completes in the model.
        QQuickItem* host = findItem(*window, "phoneSlot");
        // Pressed without running the event loop, so the import is still going when Escape
        // comes (a click would let these tiny files finish first).
        QVERIFY(findItem(*window, "importSelectedButton")->isEnabled());
        QObject* logic = findItem(*window, "handoffSheetRoot")->property("logic").value<QObject*>();
        // Called by name, since the test has the logic only as a QObject. The call runs at once on
        // this thread, so the checks that follow see the import in progress.
        QVERIFY(logic && QMetaObject::invokeMethod(logic, "importSelected"));
        QVERIFY(world.model->handoffImporting());
        QVERIFY(!findItem(*window, "importSelectedButton")->isEnabled());
        QVERIFY(shows(*window, "importingText"));
        QVERIFY(!host->property("dismissible").toBool());
        key(*window, Qt::Key_Escape);
        // The dismissal is counted even though the slot's dismissible was false just before the
        // key.
        QTRY_COMPARE(root->property("dismissals").toInt(), 1);
        // The model carries the import on after the sheet is dismissed, so the catalog can be
        // checked only once it has settled.
        QVERIFY(world.settled());
        QVERIFY(world.model->catalog().photo(marked));
        // The item taken out of the selection must not have been imported along with the other.
        QVERIFY(!world.model->catalog().photo(plain));
    }
};

}  // namespace quorvel::testing

// The Controls style has to be chosen before any QML that uses Controls is loaded, which first
// happens inside the tests. qExec returns the number of failures, so the process ends with 0 only
// when all pass.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::LinkSheetsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "LinkSheetsSmoke.moc"
