// The export sheet in its slot on a fixture library with the real model and exporter: every
// control found by objectName, a preset chip and the HDR switch, an export started and then
// stopped by clicks, and the screenshot export-sheet.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "export/ExportSettings.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TempFolder.hpp"
#include "support/PassThroughStages.hpp"
#include "views/exportsheet/ExportServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/support/ViewHarness.hpp"

// Statically linked QML plugins have to be imported by name; otherwise the linker may drop them
// and the QML imports of the sheet would fail.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ExportSheetPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// The test reads only the number of calls, to see that a stopped run still reveals what it wrote.
struct RecordingRevealer : FileRevealer {
    std::vector<std::vector<fs::path>> calls;
    void reveal(const std::vector<fs::path>& paths) override { calls.push_back(paths); }
};

// The real render service, except that every render after the first waits for Stop.
ExportRendering heldRendering() {
    const ExportRendering real =
        ExportRendering::with(std::make_shared<RenderService>(testing::makePassThroughRenderer(), nullptr, nullptr));
    // Made afresh on each call of this function, so each rendering it returns lets one render of
    // its own through. The pointer keeps the count common to all copies of the callable.
    auto renders = std::make_shared<std::atomic<int>>(0);
    // A copy of the real rendering in which one function is replaced; the rest keeps working as
    // before.
    ExportRendering held = real;
    held.exportData = [real, renders](const ExportRenderRequest& request, std::stop_token stop) {
        // The value before the increment decides: 0 renders for real, 1 and above wait.
        if (renders->fetch_add(1) > 0) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Reports the held render as cancelled, so that the run ends as stopped and not with
            // failures.
            throw TaskCancelled();
        }
        return real.exportData(request, stop);
    };
    return held;
}

}  // namespace

// Qt Test runs each private slot as a test. As the class is declared in a source file, the moc
// output has to be included at the end of this file.
class ExportSheetSmoke : public QObject {
    Q_OBJECT

private slots:
    // Drives the sheet through its controls in one long sequence, each part starting from the
    // state the previous one left. The checks return from the function on failure, so later steps
    // can use what earlier ones found.
    void theSheetInItsSlot() {
        ViewHarness harness({.photos = 3});
        auto model = harness.makeModel();
        model->launch();
        TempFolder out;
        ExportSettings stored;
        stored.naming = ExportSettings::Naming::custom;
        stored.customName = "Photo";
        stored.folderPath = out.path().string();
        // Has to happen before the window is shown, as the sheet starts from these settings: a
        // folder, so no panel is needed, and a custom name, so its field is visible.
        ExportSettings::save(harness.defaults(), stored);

        RecordingRevealer revealer;
        // The function itself is passed, not its result, so the rendering is made when the
        // services ask for it.
        ExportServices services(*model, heldRendering, revealer);
        QQmlEngine& engine = harness.engine(model.get());
        // Services and ids go into the engine before the host file is loaded, so its bindings find
        // them from the start.
        services.install(engine);
        QStringList ids;
        for (const auto& photo : harness.fixture().photos()) ids << QString::fromStdString(photo.id.text());
        engine.rootContext()->setContextProperty(QStringLiteral("testIDs"), ids);

        QQuickWindow* window = harness.show(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/exportsheet/ExportSheetHost.qml")),
            QSize(520, 580), model.get());
        QVERIFY(window);
        // The root item of the host, which counts the dismissals read at the end.
        QQuickItem* root = window->contentItem()->childItems().front();

        const char* shown[] = {"exportTitle", "presetChip0", "presetChip3", "savePresetButton", "folderText",
                               "chooseFolderButton", "revealSwitch", "formatPicker", "qualitySlider", "qualityText",
                               "sizePicker", "metadataSwitch", "locationSwitch", "namingPicker", "customNameField",
                               "fileNamePreview", "cancelButton", "exportButton"};
        for (const char* name : shown) {
            QQuickItem* item = findItem(*window, QString::fromLatin1(name));
            QVERIFY2(item && item->isVisible(), name);
        }
        // These items must exist and yet be hidden. Checking the visibility alone would not tell a
        // hidden control from a misspelt name.
        for (const char* name : {"hdrSwitch", "tiffNote", "stopButton", "failurePanel", "exportProgress"}) {
            QQuickItem* item = findItem(*window, QString::fromLatin1(name));
            QVERIFY2(item && !item->isVisible(), name);
        }
        QCOMPARE(findItem(*window, "exportTitle")->property("text").toString(), QStringLiteral("Export 3 Photos"));
        QCOMPARE(findItem(*window, "fileNamePreview")->property("text").toString(), QStringLiteral("Photo-001.jpg"));
        QCOMPARE(findItem(*window, "exportButton")->property("text").toString(), QStringLiteral("Export"));
        screenshot(*window, QStringLiteral("export-sheet"));

        // The HEIF built-in: the HDR switch shows, disabled, with the note.
        click(*window, *findItem(*window, "presetChip1"));
        // Polls, because the view may need a turn of the event loop after the click.
        QTRY_VERIFY(findItem(*window, "hdrSwitch")->isVisible());
        QVERIFY(!findItem(*window, "hdrSwitch")->isEnabled());
        QCOMPARE(findItem(*window, "hdrNote")->property("text").toString(),
                 QStringLiteral("HDR gain maps are not written on this system."));
        // The preset replaces the naming as well as the format, so the stored name "Photo" gives
        // way to the original one. Going back to the JPEG preset below does not restore it.
        QCOMPARE(findItem(*window, "fileNamePreview")->property("text").toString(), QStringLiteral("IMG_1000.heic"));
        // Back to the JPEG built-in for the run.
        click(*window, *findItem(*window, "presetChip0"));
        QTRY_VERIFY(!findItem(*window, "hdrSwitch")->isVisible());
        QCOMPARE(findItem(*window, "fileNamePreview")->property("text").toString(), QStringLiteral("IMG_1000.jpg"));

        // Export, then Stop: the sheet asks to be dismissed with the one file written.
        QQuickItem* host = findItem(*window, "exportSlot");
        click(*window, *findItem(*window, "exportButton"));
        QTRY_VERIFY(findItem(*window, "stopButton")->isVisible());
        QVERIFY(!host->property("dismissible").toBool());
        QVERIFY(!findItem(*window, "exportButton")->isVisible());
        QVERIFY(!findItem(*window, "exportForm")->isEnabled());
        // "2 of 3" means that one photo is done and the second is being held, so Stop is clicked
        // with exactly one file written.
        QTRY_COMPARE_WITH_TIMEOUT(findItem(*window, "progressLabel")->property("text").toString(),
                                  QStringLiteral("Developing 2 of 3…"), 30000);
        click(*window, *findItem(*window, "stopButton"));
        // Stopping finishes in the background, hence the long timeout.
        QTRY_COMPARE_WITH_TIMEOUT(root->property("dismissals").toInt(), 1, 30000);
        QCOMPARE(model->message(), std::optional<std::string>("Exported 1 photo"));
        QVERIFY(host->property("dismissible").toBool());
        // The one written file is revealed even though the run was stopped early.
        QCOMPARE(revealer.calls.size(), std::size_t{1});
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Set before the application object and the test are created, so both run with the temporary
    // home.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::ExportSheetSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "ExportSheetSmoke.moc"
