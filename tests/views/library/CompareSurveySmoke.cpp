// The compare and survey views in the detail area against the real model and real
// thumbnails: the compare toolbar's buttons, the zoom, clicks on both panes and the
// one-photo state; the survey's tiles, their buttons and dots, and a selection of hundreds
// built lazily. Screenshots `compare`, `survey`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

// Photos A, B, C, ... rated 3, 2, 1, 0, ...; A has a sharpness of 250; sizes alternate between
// landscape, portrait, panorama and unrecorded.
struct Rig {
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    explicit Rig(int photos)
        : harness({.photos = photos, .fields = [](int i, CatalogPhoto& photo) {
                       photo.filename = std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i) + ".jpg";
                       photo.rating = std::max(0, 3 - i);
                       const int sizes[4][2] = {{3000, 2000}, {2000, 3000}, {6000, 2000}, {0, 0}};
                       photo.pixelWidth = sizes[i % 4][0];
                       photo.pixelHeight = sizes[i % 4][1];
                       if (i == 0) photo.cullingScore = PhotoCullingScore{.sharpness = 250};
                       if (i == 1) photo.info = PhotoInfo{.iso = 400, .fNumber = 2.8, .focalLength = 50};
                   }, .thumbnails = true}) {
        model = harness.makeModel();
        model->launch();
        window = harness.show(kDetail, QSize(1100, 700), model.get());
    }
    QQuickItem* item(const QString& name) const { return findItem(*window, name); }
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    void press(const QString& name) {
        QQuickItem* found = item(name);
        QVERIFY2(found && found->isVisible(), qPrintable(name));
        click(*window, *found);
        // Keeps the next click from counting as the second of a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    CatalogPhoto record(int i) { return *model->catalog().photo(photo(i)); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    bool enabled(const QString& name) const { return item(name)->isEnabled(); }
    // The visible items of that name, in tree order.
    QList<QQuickItem*> all(const QString& name) {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name && at->isVisible()) out.push_back(at);
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(window->contentItem());
        return out;
    }
    // A part of photo i's survey tile.
    QQuickItem* tilePart(int i, const QString& name) {
        const QString id = QString::fromStdString(harness.fixture().photos().at(static_cast<std::size_t>(i)).id.text());
        for (QQuickItem* tile : all(QStringLiteral("surveyTile"))) {
            if (tile->property("photoID").toString() != id) continue;
            if (name.isEmpty()) return tile;
            std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
                if (at->objectName() == name) return at;
                for (QQuickItem* child : at->childItems())
                    if (QQuickItem* found = find(child)) return found;
                return nullptr;
            };
            return find(tile);
        }
        return nullptr;
    }
    void pressTile(int i, const QString& name) {
        QQuickItem* part = tilePart(i, name);
        QVERIFY2(part, qPrintable(name));
        click(*window, *part);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }
};

}  // namespace

class CompareSurveySmoke : public QObject {
    Q_OBJECT

private slots:
    void compare() {
        Rig rig(4);
        QVERIFY(rig.window);
        rig.model->gridState()->setViewMode(LibraryViewMode::compare);
        QTRY_VERIFY(rig.shown(QStringLiteral("compareView")));
        // Appearing chose A's neighbour.
        QVERIFY(rig.model->gridState()->compareSecondaryID() == rig.photo(1));
        QCOMPARE(rig.text(QStringLiteral("compareSelectFilename")), QStringLiteral("A0.jpg"));
        QCOMPARE(rig.text(QStringLiteral("compareCandidateFilename")), QStringLiteral("B1.jpg"));
        QCOMPARE(rig.text(QStringLiteral("compareSelectSharpness")), QStringLiteral("Sharp 100"));
        QVERIFY(!rig.shown(QStringLiteral("compareCandidateSharpness")));
        // A is rated 3: three filled stars, two outlines.
        QStringList stars;
        for (QQuickItem* child : rig.item(QStringLiteral("compareSelectStars"))->childItems())
            if (child->objectName().startsWith(QStringLiteral("star"))) stars.push_back(child->property("name").toString());
        QCOMPARE(stars, (QStringList{"star.fill", "star.fill", "star.fill", "star", "star"}));
        QTRY_VERIFY(rig.item(QStringLiteral("compareCandidateThumbnail"))->property("hasPicture").toBool());
        QTRY_VERIFY(rig.item(QStringLiteral("compareSelectThumbnail"))->property("hasPicture").toBool());
        screenshot(*rig.window, QStringLiteral("compare"));

        // The zoom doubles both prints together.
        const double fitted = rig.item(QStringLiteral("compareSelectPrint"))->width();
        QCOMPARE(rig.text(QStringLiteral("compareZoom")), QStringLiteral("Fit (Synced)"));
        rig.press(QStringLiteral("compareZoom"));
        QCOMPARE(rig.text(QStringLiteral("compareZoom")), QStringLiteral("Zoom 2\u00d7 (Synced)"));
        QCOMPARE(rig.item(QStringLiteral("compareSelectPrint"))->width(), 2 * fitted);
        rig.press(QStringLiteral("compareZoom"));

        rig.press(QStringLiteral("compareNext"));
        QVERIFY(rig.model->gridState()->compareSecondaryID() == rig.photo(2));
        rig.press(QStringLiteral("compareSwap"));
        QVERIFY(rig.model->activeID() == rig.photo(2));
        QVERIFY(rig.model->gridState()->compareSecondaryID() == rig.photo(0));
        rig.press(QStringLiteral("comparePickLeft"));
        QCOMPARE(rig.record(2).flag, PhotoFlag::pick);
        QCOMPARE(rig.record(0).flag, PhotoFlag::reject);
        // The search for the next partner starts from the rejected A, still in the list the
        // click saw.
        QVERIFY(rig.model->gridState()->compareSecondaryID() == rig.photo(1));
        QTRY_COMPARE(rig.item(QStringLiteral("compareSelectFlagMark"))->isVisible(), true);
        rig.press(QStringLiteral("comparePickRight"));
        QVERIFY(rig.model->activeID() == rig.photo(1));
        QCOMPARE(rig.record(1).flag, PhotoFlag::pick);
        QVERIFY(rig.model->gridState()->compareSecondaryID() == rig.photo(3));

        // A click on the candidate's picture selects it; one on the select pane does nothing.
        const Uuid candidate = *rig.model->gridState()->compareSecondaryID();
        rig.press(QStringLiteral("compareSelectPicture"));
        QVERIFY(rig.model->activeID() == rig.photo(1));
        rig.press(QStringLiteral("compareCandidatePicture"));
        QVERIFY(rig.model->activeID() == candidate);
        QCOMPARE(rig.model->workspace(), Workspace::library);

        // A double click opens the photo in the editor.
        QQuickItem* picture = rig.item(QStringLiteral("compareSelectPicture"));
        const QPoint centre = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)).toPoint();
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE(rig.model->workspace(), Workspace::edit);
        QVERIFY(rig.model->activeID() == candidate);
    }

    void compareOnePhoto() {
        Rig rig(4);
        QVERIFY(rig.window);
        rig.model->setFilter(LibraryFilter{.minimumRating = 3});
        rig.model->gridState()->setViewMode(LibraryViewMode::compare);
        QTRY_VERIFY(rig.shown(QStringLiteral("compareView")));
        QVERIFY(rig.shown(QStringLiteral("compareCandidateEmpty")));
        QCOMPARE(rig.text(QStringLiteral("compareCandidateEmpty")), QStringLiteral("Select another photo to compare"));
        QVERIFY(!rig.shown(QStringLiteral("compareSelectEmpty")));
        QVERIFY(!rig.enabled(QStringLiteral("compareSwap")));
        QVERIFY(!rig.enabled(QStringLiteral("comparePickRight")));
        QVERIFY(!rig.enabled(QStringLiteral("compareNext")));
        QVERIFY(rig.enabled(QStringLiteral("comparePickLeft")));
    }

    // Four selected photos: the batch bar floats over the bottom of the survey. Scrolled to the
    // end, the last row clears the bar; no tile is taller than the view, so a whole row shows.
    void surveyLastRowClearsTheBatchBar() {
        Rig rig(6);
        QVERIFY(rig.window);
        PhotoIDSet four;
        for (int i : {0, 1, 2, 3}) four.insert(rig.photo(i));
        rig.model->setSelection(four);
        rig.model->setActiveID(rig.photo(0));
        rig.model->gridState()->setViewMode(LibraryViewMode::survey);
        QTRY_VERIFY(rig.shown(QStringLiteral("surveyView")));
        QTRY_VERIFY(rig.shown(QStringLiteral("batchBar")));
        QTRY_COMPARE(rig.item(QStringLiteral("batchBar"))->property("opacity").toDouble(), 1.0);
        QQuickItem* list = rig.item(QStringLiteral("surveyList"));
        QVERIFY(list);
        QTRY_COMPARE(rig.all(QStringLiteral("surveyTile")).size(), 4);
        const double visible = list->height() - list->property("topMargin").toDouble() -
                               list->property("bottomMargin").toDouble();
        for (QQuickItem* tile : rig.all(QStringLiteral("surveyTile"))) QVERIFY(tile->height() <= visible + 0.5);

        // Scrolled as far as a user can: the content's end and the bottom margin in view. The
        // list measures rows as it builds them, so this settles over a few passes.
        for (int pass = 0; pass < 5; ++pass) {
            const double end = list->property("originY").toDouble() + list->property("contentHeight").toDouble() +
                               list->property("bottomMargin").toDouble() - list->height();
            list->setProperty("contentY", std::max(end, -list->property("topMargin").toDouble()));
            QTest::qWait(50);
        }
        QQuickItem* bar = rig.item(QStringLiteral("batchBar"));
        const double barTop = bar->mapToScene(QPointF(0, 0)).y();
        const auto tiles = rig.all(QStringLiteral("surveyTile"));
        QVERIFY(tiles.size() >= 2);
        for (QQuickItem* tile : {tiles.at(tiles.size() - 2), tiles.back()}) {
            const double bottom = tile->mapToScene(QPointF(0, tile->height())).y();
            QVERIFY2(bottom <= barTop, qPrintable(QStringLiteral("tile bottom %1, bar top %2; list at %3 + %4, content %5 "
                                                                 "from %6 at %7, margin %8")
                                                      .arg(bottom)
                                                      .arg(barTop)
                                                      .arg(list->mapToScene(QPointF(0, 0)).y())
                                                      .arg(list->height())
                                                      .arg(list->property("contentHeight").toDouble())
                                                      .arg(list->property("originY").toDouble())
                                                      .arg(list->property("contentY").toDouble())
                                                      .arg(list->property("bottomMargin").toDouble())));
        }
        screenshot(*rig.window, QStringLiteral("survey-batch-bar"));
    }

    void survey() {
        Rig rig(6);
        QVERIFY(rig.window);
        rig.model->gridState()->setViewMode(LibraryViewMode::survey);
        QTRY_VERIFY(rig.shown(QStringLiteral("surveyView")));
        QTRY_COMPARE(rig.all(QStringLiteral("surveyTile")).size(), 6);
        // Three columns: the first three tiles share a row, the fourth starts the next.
        const auto tiles = rig.all(QStringLiteral("surveyTile"));
        QCOMPARE(tiles.at(0)->parentItem()->parentItem(), tiles.at(2)->parentItem()->parentItem());
        QVERIFY(tiles.at(3)->mapToScene({0, 0}).y() > tiles.at(0)->mapToScene({0, 0}).y());
        QVERIFY(rig.tilePart(0, QStringLiteral("surveyOutline"))->isVisible());

        // With one photo selected, the reject disc of another selects it alone and rejects it.
        rig.pressTile(2, QStringLiteral("surveyReject"));
        QCOMPARE(rig.record(2).flag, PhotoFlag::reject);
        QCOMPARE(rig.model->selection(), PhotoIDSet{rig.photo(2)});
        QCOMPARE(rig.record(0).flag, PhotoFlag::none);
        // The rejected photo left the visible list, so the survey shows the other five.
        QTRY_VERIFY(rig.tilePart(2, {}) == nullptr);
        QTRY_COMPARE(rig.all(QStringLiteral("surveyTile")).size(), 5);
        rig.pressTile(1, QStringLiteral("surveyPick"));
        QCOMPARE(rig.record(1).flag, PhotoFlag::pick);
        rig.pressTile(0, QStringLiteral("dot4"));
        QCOMPARE(rig.record(0).rating, 4);
        QVERIFY(rig.model->activeID() == rig.photo(0));
        rig.pressTile(3, QStringLiteral("surveyPrint"));
        QVERIFY(rig.model->activeID() == rig.photo(3));
        QCOMPARE(rig.model->selection(), PhotoIDSet{rig.photo(3)});
        QTRY_VERIFY(rig.tilePart(3, QStringLiteral("surveyOutline"))->isVisible());
        QVERIFY(!rig.tilePart(0, QStringLiteral("surveyOutline"))->isVisible());

        for (int i : {0, 1, 3})
            QTRY_VERIFY(rig.tilePart(i, QStringLiteral("surveyThumbnail"))->property("hasPicture").toBool());
        screenshot(*rig.window, QStringLiteral("survey"));

        // A double click opens the photo in the editor.
        QQuickItem* print = rig.tilePart(1, QStringLiteral("surveyPrint"));
        const QPoint centre = print->mapToScene(QPointF(print->width() / 2, print->height() / 2)).toPoint();
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE(rig.model->workspace(), Workspace::edit);
        QVERIFY(rig.model->activeID() == rig.photo(1));
    }

    void surveyOfHundreds() {
        Rig rig(300);
        QVERIFY(rig.window);
        PhotoIDSet all;
        for (int i = 0; i < 300; ++i) all.insert(rig.photo(i));
        rig.model->setSelection(all);
        rig.model->gridState()->setViewMode(LibraryViewMode::survey);
        QTRY_VERIFY(rig.shown(QStringLiteral("surveyView")));
        QQuickItem* list = rig.item(QStringLiteral("surveyList"));
        QCOMPARE(list->property("count").toInt(), 100);
        // Only the rows near the view are built.
        QTRY_VERIFY(!rig.all(QStringLiteral("surveyRow")).isEmpty());
        QVERIFY(rig.all(QStringLiteral("surveyRow")).size() < 12);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(rig.tilePart(299, {}) != nullptr);
        QVERIFY(rig.all(QStringLiteral("surveyRow")).size() < 12);
        QVERIFY(rig.tilePart(0, {}) == nullptr);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::CompareSurveySmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "CompareSurveySmoke.moc"
