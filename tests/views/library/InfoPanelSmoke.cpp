// The info panel beside the detail area on a fixture library with real thumbnails, the real
// model, catalog, metadata reader and histogram: the empty state, the panel following the
// active photo (header, rows, histogram), names holding markup shown literally, and "Relink…"
// for a missing original through a scripted open panel; the sections under the header with
// keywords typed into the real field and removed by their chips on three selected photos.
// Screenshots `info-panel`, `info-panel-empty`, `info-sections`.
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// kFull: capture information, keyword "Sky", a culling score with both warnings; kMarkup:
// markup in its names, keyword "Beach"; kMissing: no original; kPlain: two snapshots.
enum Photo { kFull = 0, kMarkup = 1, kMissing = 2, kPlain = 3, kCount = 4 };

void fields(int index, CatalogPhoto& photo) {
    photo.pixelWidth = 6000;
    photo.pixelHeight = 4000;
    photo.fileSize = 24'530'000;
    if (index == kFull) {
        photo.info = PhotoInfo{.make = "Fujifilm", .model = "X-T5", .lens = "XF 23mm F2", .iso = 400,
                               .exposureTime = 1.0 / 250, .fNumber = 2.8, .focalLength = 23};
        photo.keywords = {"Sky"};
        photo.cullingScore = PhotoCullingScore{.eyesOpen = 0.3, .sharpness = 12, .aesthetics = 0.4};
        photo.rating = 3;
    }
    if (index == kMarkup) {
        photo.filename = "<b>x</b>.jpg";
        photo.info = PhotoInfo{.lens = "<b>x</b>"};
        photo.keywords = {"Beach"};
    }
    if (index == kPlain) photo.snapshots = {PhotoSnapshot{.name = "One"}, PhotoSnapshot{.name = "Two"}};
}

// The open panel, scripted: answers with one chosen file, later, on the event loop.
class ChoosingPanels final : public FilePanels {
public:
    fs::path chosen;
    int shown = 0;
    void show(FilePanelRequest, Completion done) override {
        ++shown;
        QTimer::singleShot(0, [done = std::move(done), file = chosen] { done({file}); });
    }
};

// The detail area with the panel beside it, as the root view places them.
QUrl besideTheGrid(const fs::path& folder) {
    const fs::path file = folder / "InfoBesideGrid.qml";
    std::ofstream(file) << "import QtQuick\nimport QtQuick.Layouts\nimport Quorvel.Library\n"
                           "RowLayout {\n  spacing: 0\n"
                           "  LibraryGridView { Layout.fillWidth: true; Layout.fillHeight: true }\n"
                           "  InfoPanel { Layout.preferredWidth: 300; Layout.fillHeight: true }\n}\n";
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

struct Rig {
    mutable ViewHarness harness{{.photos = kCount,
                         .fields = fields,
                         .thumbnails = true,
                         .originalMissing = [](int index) { return index == kMissing; }}};
    std::shared_ptr<ChoosingPanels> panels = std::make_shared<ChoosingPanels>();
    std::unique_ptr<AppModel> model;
    // The program's desktop services, as the tests set them.
    PhotoDesktopActions actions;
    QQuickWindow* window = nullptr;

    explicit Rig(QSize size = QSize(1200, 760)) {
        AppModelEnvironment environment = harness.environment();
        environment.filePanels = panels;
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        model->catalog().checkMissingOriginals();
        actions.install(harness.engine(model.get()));
        window = harness.show(besideTheGrid(harness.fixture().root()), size, model.get());
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // The value of the metadata row with this title; empty when the row is not shown.
    QString row(const char* title) const {
        QQuickItem* found = item((QByteArray("infoRow") + title).constData());
        if (!found) return {};
        QQuickItem* value = nullptr;
        for (QQuickItem* child : found->childItems())
            if (child->objectName() == QStringLiteral("value")) value = child;
        return value ? value->property("text").toString() : QString();
    }
    const CatalogPhoto& photo(int i) const { return harness.fixture().photos().at(static_cast<std::size_t>(i)); }
    std::vector<std::string> keywords(int i) const { return model->catalog().photo(photo(i).id)->keywords; }
    void select(const std::vector<int>& indices, int active) {
        PhotoIDSet selection;
        for (int i : indices) selection.insert(photo(i).id);
        model->setSelection(selection);
        model->setActiveID(photo(active).id);
    }
    // Types into the keyword field, then Return unless `submit` is false.
    void type(const QString& text, bool submit = true) {
        QQuickItem* field = item("keywordField");
        QVERIFY(field);
        field->forceActiveFocus();
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
        if (submit) key(*window, Qt::Key_Return);
    }
};

}  // namespace

class InfoPanelSmoke : public QObject {
    Q_OBJECT

private slots:
    void followsTheActivePhoto() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->setActiveID(std::nullopt);
        QTRY_VERIFY(rig.item("infoEmpty") && rig.item("infoEmpty")->isVisible());
        screenshot(*rig.window, QStringLiteral("info-panel-empty"));

        rig.model->select(rig.photo(kFull).id);
        QTRY_VERIFY(!rig.item("infoEmpty")->isVisible());
        QCOMPARE(rig.text("infoFilename"), QString::fromStdString(rig.photo(kFull).filename));
        QCOMPARE(rig.row("Camera"), QStringLiteral("Fujifilm X-T5"));
        QCOMPARE(rig.row("ISO"), QStringLiteral("400"));
        QCOMPARE(rig.row("Dimensions"), QStringLiteral("6000 × 4000"));
        QCOMPARE(rig.row("File Size"), QStringLiteral("24.53 MB"));
        QVERIFY(rig.item("infoReveal")->isEnabled());
        QVERIFY(!rig.item("infoRelink")->isVisible());
        std::vector<fs::path> revealed;
        rig.actions.revealOriginal = [&](const Uuid& id) {
            revealed.emplace_back(rig.model->catalog().photo(id)->path);
        };
        click(*rig.window, *rig.item("infoReveal"));
        rig.actions.revealOriginal = {};
        QCOMPARE(revealed, std::vector<fs::path>{fs::path(rig.photo(kFull).path)});
        // The histogram of the thumbnail file arrives and reaches the view.
        QTRY_VERIFY(rig.item("infoHistogram")->property("histogram").isValid());
        QTRY_VERIFY(rig.item("infoThumbnail")->property("hasPicture").toBool());
        screenshot(*rig.window, QStringLiteral("info-panel"));

        // Names from files are text, never markup.
        rig.model->select(rig.photo(kMarkup).id);
        QTRY_COMPARE(rig.text("infoFilename"), QStringLiteral("<b>x</b>.jpg"));
        QCOMPARE(rig.row("Lens"), QStringLiteral("<b>x</b>"));
        QCOMPARE(rig.item("infoFilename")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(rig.row("Camera").isEmpty());
    }

    void relinksTheMissingOriginal() {
        Rig rig;
        QVERIFY(rig.window);
        const CatalogPhoto& missing = rig.photo(kMissing);
        QTRY_VERIFY(rig.model->catalog().missingIDs().contains(missing.id));
        rig.model->select(missing.id);
        QTRY_VERIFY(rig.item("infoRelink") && rig.item("infoRelink")->isVisible());
        QVERIFY(!rig.item("infoReveal")->isEnabled());

        // The moved file, chosen in the open panel.
        const fs::path moved = rig.harness.fixture().root() / "Moved" / missing.filename;
        fs::create_directories(moved.parent_path());
        QVERIFY(QFile::copy(QString::fromStdString(rig.photo(kFull).path), QString::fromStdString(moved.string())));
        rig.panels->chosen = moved;
        click(*rig.window, *rig.item("infoRelink"));
        QTRY_COMPARE(rig.model->catalog().photo(missing.id)->path, moved.string());
        QCOMPARE(rig.panels->shown, 1);
        QTRY_VERIFY(!rig.item("infoRelink")->isVisible());
        QVERIFY(rig.item("infoReveal")->isEnabled());
    }

    void sectionsAndKeywords() {
        Rig rig(QSize(1200, 1500));
        QVERIFY(rig.window);
        rig.select({kFull, kMarkup, kPlain}, kFull);
        QTRY_VERIFY(rig.item("scoreSection") && rig.item("scoreSection")->isVisible());
        QVERIFY(rig.item("scoreChipBlink") && rig.item("scoreChipBlur"));
        QCOMPARE(rig.item("developTitle")->property("title").toString(), QStringLiteral("Develop 3 Photos"));
        QCOMPARE(rig.text("infoTargetNote"),
                 QStringLiteral("Ratings, flags, and color labels apply to all 3 selected photos."));
        QVERIFY(rig.item("syncSettings")->isEnabled());
        QVERIFY(!rig.item("pasteSettings")->isEnabled());
        QVERIFY(rig.item("autoFilm")->isEnabled());

        // " Beach " on three photos, one already holding it: one "Beach" each, at the end.
        rig.type(QStringLiteral(" Beach "));
        QCOMPARE(rig.keywords(kFull), (std::vector<std::string>{"Sky", "Beach"}));
        QCOMPARE(rig.keywords(kMarkup), std::vector<std::string>{"Beach"});
        QCOMPARE(rig.keywords(kPlain), std::vector<std::string>{"Beach"});
        QCOMPARE(rig.text("keywordField"), QString());
        // Spaces only: nothing added, the field cleared all the same.
        rig.type(QStringLiteral("   "));
        QCOMPARE(rig.keywords(kFull), (std::vector<std::string>{"Sky", "Beach"}));
        QCOMPARE(rig.text("keywordField"), QString());
        QTRY_VERIFY(rig.item("keywordChip_Beach"));
        screenshot(*rig.window, QStringLiteral("info-sections"));

        // The chip of a keyword only the active photo holds: gone there, the others unchanged.
        click(*rig.window, *rig.item("keywordChip_Sky"));
        QCOMPARE(rig.keywords(kFull), std::vector<std::string>{"Beach"});
        QCOMPARE(rig.keywords(kMarkup), std::vector<std::string>{"Beach"});
        QCOMPARE(rig.keywords(kPlain), std::vector<std::string>{"Beach"});

        // The comparison is exact; a half-typed keyword survives a change of photo.
        rig.type(QStringLiteral("beach"), false);
        rig.select({kMarkup}, kMarkup);
        QTRY_COMPARE(rig.item("developTitle")->property("title").toString(), QStringLiteral("Develop"));
        QCOMPARE(rig.text("keywordField"), QStringLiteral("beach"));
        rig.type(QString());
        QCOMPARE(rig.keywords(kMarkup), (std::vector<std::string>{"Beach", "beach"}));
        QVERIFY(!rig.item("syncSettings")->isEnabled());

        // A star through the view, and the Film Card link through the program's copier.
        rig.select({kFull, kPlain}, kFull);
        QTRY_VERIFY(rig.item("syncSettings")->isEnabled());
        click(*rig.window, *rig.item("infoStar5"));
        QCOMPARE(rig.model->catalog().photo(rig.photo(kPlain).id)->rating, 5);
        click(*rig.window, *rig.item("infoStar5"));
        QCOMPARE(rig.model->catalog().photo(rig.photo(kFull).id)->rating, 0);
        int copies = 0;
        rig.actions.copyFilmCardLink = [&copies] { ++copies; };
        click(*rig.window, *rig.item("filmCard"));
        rig.actions.copyFilmCardLink = {};
        QCOMPARE(copies, 1);

        rig.select({kPlain}, kPlain);
        QTRY_COMPARE(rig.text("snapshotCount"), QStringLiteral("2 snapshots"));
        click(*rig.window, *rig.item("saveSnapshot"));
        QCOMPARE(rig.model->catalog().photo(rig.photo(kPlain).id)->snapshots.back().name, std::string("Snapshot 3"));
        click(*rig.window, *rig.item("openInEdit"));
        QCOMPARE(rig.model->workspace(), Workspace::edit);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::InfoPanelSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "InfoPanelSmoke.moc"
