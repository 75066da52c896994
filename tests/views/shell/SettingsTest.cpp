// The settings window on a fixture library with one original missing: "Check Now" with the
// real background check, "Clear Cache" on the views' thumbnail cache, the HDR default, the
// language model's status with the default and a scripted backend, and the shortcut cards.
// Screenshots: settings-general, settings-intelligence, settings-shortcuts.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/llm/ScriptedLanguageModel.hpp"
#include "views/controls/ThumbnailImage.hpp"
#include "views/shell/QuorvelApp.hpp"
#include "views/style/AbbreviatedPath.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

QString textOf(QQuickWindow& window, const char* name) { return findItem(window, name)->property("text").toString(); }

ThumbnailPicture tinyPicture() {
    return std::make_shared<const Bitmap>(Bitmap{std::vector<std::uint8_t>(16, 255), 2, 2});
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void generalTab() {
        ViewHarness harness{{.photos = 3, .originalMissing = [](int index) { return index == 1; }}};
        harness.defaults().setBool("export.adaptiveHDR", true);
        QuorvelApp app(std::make_unique<AppModel>(harness.environment()));
        QVERIFY(app.load());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        AppModel& model = app.model();
        // The launch's own check runs to its end first.
        QTRY_VERIFY(!model.missingCheckRunning());
        QQuickWindow* window = app.openSettings();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Before a press the detail follows the count alone.
        QTRY_COMPARE(textOf(*window, "checkNowDetail"),
                     QStringLiteral("1 original currently offline or moved. Right-click a photo or folder to relink."));
        QCOMPARE(model.catalog().missingIDs().size(), 1U);
        const std::string missingPath = model.catalog().photo(*model.catalog().missingIDs().begin())->path;
        model.catalog().setMissingIDs({});
        QTRY_COMPARE(textOf(*window, "checkNowDetail"),
                     QStringLiteral("Verify that referenced originals are available on disk."));
        // Pressed twice quickly (without the event loop turning, so the check cannot end in
        // between): checking until the second check ends.
        QObject* settingsState = findObject(*window->contentItem(), "settingsState");
        QVERIFY(settingsState);
        QMetaObject::invokeMethod(settingsState, "checkNow");
        QCOMPARE(textOf(*window, "checkNowDetail"), QStringLiteral("Checking originals on disk…"));
        QMetaObject::invokeMethod(settingsState, "checkNow");
        QCOMPARE(textOf(*window, "checkNowDetail"), QStringLiteral("Checking originals on disk…"));
        QVERIFY(model.missingCheckRunning());
        QTRY_COMPARE(textOf(*window, "checkNowDetail"),
                     QStringLiteral("1 original currently offline or moved. Right-click a photo or folder to relink."));
        QVERIFY(!model.missingCheckRunning());
        // The button does the same; with nothing missing the check ends verified.
        fs::create_directories(fs::path(missingPath).parent_path());
        std::ofstream(missingPath) << "back";
        click(*window, *findItem(*window, "checkNow"));
        QTRY_COMPARE(textOf(*window, "checkNowDetail"), QStringLiteral("All catalog originals verified on disk."));
        QVERIFY(findItem(*window, "checkNowDetail")->property("color").value<QColor>() != QColor(212, 129, 63));

        // Clear Cache empties the views' cache; each press clears again.
        ThumbnailMemoryCache& cache = ThumbnailImage::cacheOf(model);
        const Uuid id = model.catalog().photos().front().id;
        cache.store(id, 1, false, tinyPicture());
        QVERIFY(cache.image(id, 1, false));
        QCOMPARE(textOf(*window, "clearCacheDetail"), QStringLiteral("Clears pre-decoded grid and loupe thumbnails from RAM."));
        click(*window, *findItem(*window, "clearCache"));
        QVERIFY(!cache.image(id, 1, false));
        QCOMPARE(textOf(*window, "clearCacheDetail"), QStringLiteral("Cleared decoded preview cache."));
        cache.store(id, 1, true, tinyPicture());
        click(*window, *findItem(*window, "clearCache"));
        QVERIFY(!cache.image(id, 1, true));

        // The HDR default shows the stored value, disabled, with the note.
        QQuickItem* toggle = findItem(*window, "hdrToggle");
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(textOf(*window, "hdrNote"), QStringLiteral("HDR gain maps are not written on this system."));

        // The library path as shown ("~" only inside the home folder) and whole for the tooltip.
        const QString full = QString::fromStdString(model.catalog().libraryURL().string());
        QCOMPARE(findObject(*window->contentItem(), "settingsState")->property("libraryPathFull").toString(), full);
        QCOMPARE(textOf(*window, "libraryPath"), abbreviatingWithTilde(full));
        screenshot(*window, "settings-general");

        // The default backend: amber dot, the fallback title.
        QObject* view = findObject(*window->contentItem(), "settingsView");
        view->setProperty("currentTab", 1);
        QTRY_VERIFY(findItem(*window, "statusTitle")->isVisible());
        QCOMPARE(textOf(*window, "statusTitle"), QStringLiteral("On-Device Language Model Not Available"));
        QCOMPARE(findItem(*window, "statusDot")->property("color").value<QColor>(), QColor(212, 129, 63));
        screenshot(*window, "settings-intelligence");

        // The shortcut cards: 7, 8, 9 and 8 rows, the last of each without a divider.
        view->setProperty("currentTab", 2);
        const int sizes[] = {7, 8, 9, 8};
        for (int card = 0; card < 4; ++card) {
            QQuickItem* item = findItem(*window, QStringLiteral("shortcutCard%1").arg(card));
            QVERIFY(item);
            QList<QQuickItem*> rows;
            std::function<void(QQuickItem*)> collect = [&](QQuickItem* parent) {
                for (QQuickItem* child : parent->childItems()) {
                    if (child->objectName() == QLatin1String("shortcutRow")) rows << child;
                    else collect(child);
                }
            };
            collect(item);
            QCOMPARE(rows.size(), sizes[card]);
            for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i]->property("divided").toBool(), i < rows.size() - 1);
        }
        screenshot(*window, "settings-shortcuts");
    }

    void availableModelIsGreen() {
        ViewHarness harness;
        AppModelEnvironment environment = harness.environment();
        environment.languageModel = std::make_shared<ScriptedLanguageModel>(LanguageModelAvailability::available);
        QuorvelApp app(std::make_unique<AppModel>(environment));
        QVERIFY(app.load());
        QQuickWindow* window = app.openSettings();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        findObject(*window->contentItem(), "settingsView")->setProperty("currentTab", 1);
        QTRY_COMPARE(textOf(*window, "statusTitle"), QStringLiteral("On-Device Language Model Ready"));
        QCOMPARE(findItem(*window, "statusDot")->property("color").value<QColor>(), QColor(95, 163, 111));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
