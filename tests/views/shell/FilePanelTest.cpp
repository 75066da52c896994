// The file panel sheet through the model's commands: choosing files and folders to import,
// relinking a missing photo and the preset import's listing, on real folders.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/shell/QuickFilePanels.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the real sheet from the model's side: a model command opens a session in QuickFilePanels,
// the sheet appears over a blank page, and clicks on items found by object name select and
// confirm. PanelWindow wires this up in a fixed order, with the panels placed in the environment
// before the model is built and attached once the window exists. The outcome is then read from the
// model, as an import source, a new path or a message. Sheet and model react through the event
// loop, so most results are polled for.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders as well. The content is a single letter, so these files have
// picture names but hold no picture.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A model whose panels are the real sheet over an empty window.
struct PanelWindow {
    // Members are destroyed from the bottom up: the model goes first, then this holder's share of
    // the panels, and the harness with its fixture folder last.
    ViewHarness harness;
    std::shared_ptr<QuickFilePanels> panels = std::make_shared<QuickFilePanels>();
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    explicit PanelWindow(LibraryFixtureOptions library = {}) : harness(std::move(library)) {
        AppModelEnvironment env = harness.environment();
        // Has to happen before the model is constructed from this environment.
        env.filePanels = panels;
        model = std::make_unique<AppModel>(env);
        model->launch();
        const fs::path blank = harness.fixture().root() / "Blank.qml";
        std::ofstream(blank) << "import QtQuick\nItem {}\n";
        window = harness.show(QUrl::fromLocalFile(QString::fromStdString(blank.string())), {900, 640}, model.get());
        // Without a window there is nothing to attach to; the tests check window before doing
        // anything else.
        if (window) panels->attach(harness.engine(model.get()), *window);
    }
    // Valid only while a panel is open, since the session is dereferenced unchecked. Call it after
    // a command has opened one.
    FilePanelSession& session() const { return *panels->session(); }
    // The marker tells an item that isn't there from one with empty text, and it shows up in the
    // output when a comparison times out.
    QString text(const char* objectName) const {
        QQuickItem* item = findItem(*window, QString::fromLatin1(objectName));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // Shows `folder` and clicks the rows named, the later ones with Ctrl.
    void choose(const fs::path& folder, const QStringList& names) const {
        // A failed QVERIFY returns from this helper alone; the calling test carries on and is
        // still reported as failed.
        QVERIFY(session().openPath(QString::fromStdString(folder.string())));
        // The first click has no modifier and so replaces an earlier selection; from the second
        // on, Ctrl adds to it.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        for (const QString& name : names) {
            QQuickItem* row = nullptr;
            // Looked up again on each try, because the row's item exists only once the view has
            // built it for the new folder.
            QTRY_VERIFY((row = findItem(*window, QStringLiteral("filePanelRow:") + name)));
            click(*window, *row, modifiers);
            modifiers = Qt::ControlModifier;
        }
    }
    void press(const char* button) const {
        QQuickItem* item = findItem(*window, QString::fromLatin1(button));
        // Clicking a disabled button would do nothing and the test would fail later with a less
        // telling message.
        QVERIFY(item && item->isEnabled());
        click(*window, *item);
    }
};

}  // namespace

class FilePanelTest : public QObject {
    Q_OBJECT

private slots:
    void chooseImportFilesTakesFilesAndFoldersTogether() {
        PanelWindow w;
        QVERIFY(w.window);
        const fs::path root = w.harness.fixture().root() / "Card";
        touch(root / "Trip" / "IMG_1.jpg");
        touch(root / "IMG_2.jpg");

        w.model->chooseImportFiles();
        QVERIFY(w.panels->session());
        QTRY_COMPARE(w.text("filePanelConfirm"), QStringLiteral("Review Import"));
        QCOMPARE(w.text("filePanelMessage"),
                 QStringLiteral("Choose photos or folders. RAW, DNG, HEIF, JPEG and TIFF are supported."));
        w.press("filePanelCancel");
        QTRY_VERIFY(!w.panels->session());
        // Cancelling must leave the model as it was, with no import begun.
        QVERIFY(!w.model->importSource());

        w.model->chooseImportFiles();
        // The file is clicked before the folder, so the order expected below can't come from the
        // clicks.
        w.choose(root, {QStringLiteral("IMG_2.jpg"), QStringLiteral("Trip")});
        QTest::qWait(250);  // the sheet's opening transition
        screenshot(*w.window, QStringLiteral("file-panel"));
        w.press("filePanelConfirm");
        QTRY_VERIFY(w.model->importSource().has_value());
        QCOMPARE(w.model->importSource()->kind(), ImportSource::Kind::files);
        // Listing order: the folder first.
        QCOMPARE(w.model->importSource()->filePaths(), (std::vector<fs::path>{root / "Trip", root / "IMG_2.jpg"}));
        QTRY_VERIFY(!w.panels->session());
    }

    void relinkingAMissingPhoto() {
        // The first photo's original is missing, and that is the photo relinked below.
        PanelWindow w({.photos = 2, .originalMissing = [](int i) { return i == 0; }});
        QVERIFY(w.window);
        const CatalogPhoto photo = w.harness.fixture().photos().front();
        const fs::path moved = w.harness.fixture().root() / "Moved";
        touch(moved / "Found.dng");
        fs::create_directories(moved / "Sub");

        w.model->relinkPhoto(photo.id);
        QVERIFY(w.panels->session());
        QTRY_COMPARE(w.text("filePanelConfirm"), QStringLiteral("Relink"));
        // A selected folder must leave the confirm button off, as a photo can be relinked to a
        // file and not to a folder.
        w.choose(moved, {QStringLiteral("Sub")});
        QVERIFY(!w.session().canConfirm());  // files only
        // Opens the folder again and clicks without a modifier, so Sub is no longer part of the
        // selection.
        w.choose(moved, {QStringLiteral("Found.dng")});
        w.press("filePanelConfirm");
        QTRY_COMPARE(w.model->message(), std::optional<std::string>("Relinked Found.dng"));
        // The message alone would not prove the change: the catalog must hold the new path and no
        // longer count the photo as missing.
        QCOMPARE(fs::path(w.model->catalog().photo(photo.id)->path), moved / "Found.dng");
        QVERIFY(!w.model->catalog().missingIDs().contains(photo.id));
    }

    void presetImportListsOnlyPresetFiles() {
        PanelWindow w;
        QVERIFY(w.window);
        const fs::path folder = w.harness.fixture().root() / "Presets";
        // Two of the four should be listed: b.JSON matches despite its case, c.txt has the wrong
        // type and .hidden is a hidden name.
        for (const char* name : {"b.JSON", "a.quorvelpreset", "c.txt", ".hidden"}) touch(folder / name);
        fs::create_directories(folder / "sub");

        w.model->importPresets();
        QVERIFY(w.panels->session());
        QVERIFY(w.session().openPath(QString::fromStdString(folder.string())));
        std::vector<std::string> listed;
        for (const PanelEntry& entry : w.session().listing()->entries()) listed.push_back(entry.path.filename().string());
        // The folder stays in the list although it has no matching extension, so that one can
        // still move into it.
        QCOMPARE(listed, (std::vector<std::string>{"sub", "a.quorvelpreset", "b.JSON"}));
        // Waiting for a row that must appear shows that the view has been filled; only then does
        // the missing c.txt row on the next check mean anything.
        QTRY_VERIFY(findItem(*w.window, QStringLiteral("filePanelRow:b.JSON")));
        QVERIFY(!findItem(*w.window, QStringLiteral("filePanelRow:c.txt")));
        w.press("filePanelCancel");
        QTRY_VERIFY(!w.panels->session());
        // A cancelled import is not reported as an error or a result.
        QVERIFY(!w.model->message());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before any Controls QML is loaded; a later call has no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::FilePanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilePanelTest.moc"
