// The edit bar and the filmstrip in QML on fixture libraries with the real model, catalog and
// thumbnails: star, Pick and Reject clicks; the literal file name; filmstrip clicks with
// modifiers, the selection toggle and the reject mark; the photo context menu; scrolling to a
// photo made active from the model; the lazy strip over 10,000 photos; the screenshot
// edit-bar-filmstrip.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)

namespace quorvel::testing {

namespace {

const QUrl kHost = QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/editor/EditBarFilmstripHost.qml"));

// Picks, rejects, ratings 0-5, labels, an edited photo, a virtual copy and a file name with markup.
LibraryFixtureOptions cullingLibrary() {
    LibraryFixtureOptions options;
    options.photos = 8;
    options.thumbnails = true;
    options.fields = [](int i, CatalogPhoto& photo) {
        photo.rating = i % 6;
        photo.flag = i == 1 ? PhotoFlag::pick : i == 4 ? PhotoFlag::reject : PhotoFlag::none;
        photo.colorLabel = i == 5 ? ColorLabel::purple : i == 6 ? ColorLabel::green : ColorLabel::none;
        if (i == 3) photo.recipe.look = PhotoLook::noir;
        if (i == 6) photo.copyName = std::string("Copy 2");
        if (i == 7) photo.filename = "<b>bold</b>&amp;.jpg";
    };
    return options;
}

QString idText(const Uuid& id) { return QString::fromStdString(id.text()); }

std::vector<QQuickItem*> cells(QQuickWindow& window) {
    std::vector<QQuickItem*> out;
    auto* list = qobject_cast<QQuickItem*>(findItem(window, QStringLiteral("filmstripList")));
    if (!list) return out;
    const auto content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QStringLiteral("filmstripCell")) out.push_back(child);
    return out;
}

QQuickItem* cellOf(QQuickWindow& window, const Uuid& id) {
    for (QQuickItem* cell : cells(window))
        if (cell->property("photoID").toString() == idText(id)) return cell;
    return nullptr;
}

QQuickItem* below(QQuickItem& root, const QString& name) {
    for (QQuickItem* child : root.childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = below(*child, name)) return found;
    }
    return nullptr;
}

// Whether the cell shows an item of that name.
bool shows(QQuickItem& cell, const QString& name) {
    QQuickItem* item = below(cell, name);
    return item && item->isVisible();
}

}  // namespace

class EditBarFilmstripSmoke : public QObject {
    Q_OBJECT

private slots:
    void editBarButtonsAndTexts() {
        ViewHarness harness(cullingLibrary());
        auto model = harness.makeModel();
        model->launch();
        model->setWorkspace(Workspace::edit);
        const auto& photos = harness.fixture().photos();
        model->select(photos[3].id);  // rating 3, noir
        QQuickWindow* window = harness.show(kHost, QSize(720, 131), model.get());
        QVERIFY(window);
        auto rating = [&] { return model->catalog().photo(photos[3].id)->rating; };
        for (int n = 1; n <= 5; ++n) {
            QQuickItem* star = findItem(*window, QStringLiteral("star%1").arg(n));
            QVERIFY(star);
            QCOMPARE(star->property("symbol").toString(), n <= 3 ? QStringLiteral("star.fill") : QStringLiteral("star"));
        }
        QCOMPARE(findItem(*window, QStringLiteral("star3"))->property("help").toString(), QStringLiteral("Clear rating"));
        QCOMPARE(findItem(*window, QStringLiteral("star4"))->property("help").toString(), QStringLiteral("Rate 4 stars (4)"));
        click(*window, *findItem(*window, QStringLiteral("star3")));
        QCOMPARE(rating(), 0);
        click(*window, *findItem(*window, QStringLiteral("star5")));
        QCOMPARE(rating(), 5);
        click(*window, *findItem(*window, QStringLiteral("star1")));
        QCOMPARE(rating(), 1);
        QCOMPARE(findItem(*window, QStringLiteral("editBarPosition"))->property("text").toString(), QStringLiteral("4 of 7"));

        // Pick twice: picked, then cleared. Reject moves on to the photo that followed.
        QQuickItem* pick = findItem(*window, QStringLiteral("pickButton"));
        click(*window, *pick);
        QCOMPARE(model->catalog().photo(photos[3].id)->flag, PhotoFlag::pick);
        click(*window, *pick);
        QCOMPARE(model->catalog().photo(photos[3].id)->flag, PhotoFlag::none);
        click(*window, *findItem(*window, QStringLiteral("rejectButton")));
        QCOMPARE(model->catalog().photo(photos[3].id)->flag, PhotoFlag::reject);
        QCOMPARE(model->activeID(), photos[5].id);  // 4 is a reject, hidden from All Photos

        // Photo 5: the purple dot with its help.
        QQuickItem* dot = findItem(*window, QStringLiteral("editBarColorDot"));
        QVERIFY(dot->isVisible());
        QCOMPARE(dot->property("help").toString(), QStringLiteral("Color label: Purple"));
        QVERIFY(!findItem(*window, QStringLiteral("editBarCopyBadge"))->isVisible());

        // The copy badge, then the file name with markup shown literally.
        model->select(photos[6].id);
        QVERIFY(findItem(*window, QStringLiteral("editBarCopyBadge"))->isVisible());
        model->select(photos[7].id);
        QQuickItem* name = findItem(*window, QStringLiteral("editBarFilename"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b>bold</b>&amp;.jpg"));
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        // The row lays out again on the next frame: the whole name then fits.
        QVERIFY(QTest::qWaitFor([&] { return !name->property("truncated").toBool(); }, 2000));
    }

    void aLongNameIsShortenedWhileTheLookKeepsItsWidth() {
        LibraryFixtureOptions options;
        options.photos = 1;
        options.fields = [](int, CatalogPhoto& photo) { photo.filename = std::string(300, 'x') + ".jpg"; };
        ViewHarness harness(options);
        auto model = harness.makeModel();
        model->launch();
        model->select(harness.fixture().photos()[0].id);
        QQuickWindow* window = harness.show(kHost, QSize(520, 131), model.get());
        QVERIFY(window);
        QQuickItem* name = findItem(*window, QStringLiteral("editBarFilename"));
        QQuickItem* look = findItem(*window, QStringLiteral("editBarLook"));
        QVERIFY(name->property("truncated").toBool());
        QVERIFY(name->width() < 520);
        QVERIFY(look->width() >= look->implicitWidth());
        QVERIFY(findItem(*window, QStringLiteral("editBarPosition"))->isVisible());
    }

    void filmstripClicksTheToggleAndTheSecondaryClick() {
        ViewHarness harness(cullingLibrary());
        auto model = harness.makeModel();
        model->launch();
        // A roll keeps the rejected photo in the list.
        model->setSource(LibrarySource::roll(model->catalog().photo(harness.fixture().photos()[0].id)->importBatch));
        const auto& photos = harness.fixture().photos();
        model->select(photos[0].id);
        QQuickWindow* window = harness.show(kHost, QSize(900, 131), model.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor([&] { return cells(*window).size() == 8; }));

        // One selected: no toggles; the rejected cell shows its mark and a dimmed thumbnail.
        for (QQuickItem* cell : cells(*window)) QVERIFY(!shows(*cell, QStringLiteral("selectionToggle")));
        QQuickItem* rejected = cellOf(*window, photos[4].id);
        QVERIFY(shows(*rejected, QStringLiteral("rejectBadge")));
        QCOMPARE(below(*rejected, QStringLiteral("filmstripThumbnail"))->opacity(), 0.35);
        QCOMPARE(below(*rejected, QStringLiteral("rejectBadge"))->opacity(), 1.0);
        QVERIFY(shows(*cellOf(*window, photos[1].id), QStringLiteral("pickBadge")));
        QVERIFY(shows(*cellOf(*window, photos[5].id), QStringLiteral("labelStrip")));
        QVERIFY(shows(*cellOf(*window, photos[3].id), QStringLiteral("editedMark")));
        QVERIFY(!shows(*cellOf(*window, photos[0].id), QStringLiteral("ratingDots")));
        QVERIFY(shows(*cellOf(*window, photos[5].id), QStringLiteral("ratingDots")));

        // Ctrl adds a second: every cell gets the toggle, filled on the two.
        click(*window, *cellOf(*window, photos[2].id), Qt::ControlModifier);
        QCOMPARE(model->selection(), (PhotoIDSet{photos[0].id, photos[2].id}));
        QCOMPARE(model->activeID(), photos[2].id);
        for (QQuickItem* cell : cells(*window)) {
            QQuickItem* toggle = below(*cell, QStringLiteral("selectionToggle"));
            QVERIFY(toggle && toggle->isVisible());
            const bool selected = model->selection().contains(*Uuid::parse(cell->property("photoID").toString().toStdString()));
            QCOMPARE(toggle->property("symbol").toString(),
                     selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        }
        QVERIFY(!shows(*rejected, QStringLiteral("rejectBadge")));

        // The toggle on an unselected cell adds it and makes it active; on a selected one removes it.
        click(*window, *below(*cellOf(*window, photos[5].id), QStringLiteral("selectionToggle")));
        QCOMPARE(model->selection(), (PhotoIDSet{photos[0].id, photos[2].id, photos[5].id}));
        QCOMPARE(model->activeID(), photos[5].id);
        click(*window, *below(*cellOf(*window, photos[2].id), QStringLiteral("selectionToggle")));
        QCOMPARE(model->selection(), (PhotoIDSet{photos[0].id, photos[5].id}));
        QCOMPARE(model->activeID(), photos[2].id);

        // Shift adds the visible photos from the active one and keeps it active.
        click(*window, *cellOf(*window, photos[4].id), Qt::ShiftModifier);
        QCOMPARE(model->selection(), (PhotoIDSet{photos[0].id, photos[2].id, photos[3].id, photos[4].id, photos[5].id}));
        QCOMPARE(model->activeID(), photos[2].id);

        // A plain click: back to one selected, and the reject mark returns.
        click(*window, *cellOf(*window, photos[1].id));
        QCOMPARE(model->selection(), PhotoIDSet{photos[1].id});
        QVERIFY(shows(*rejected, QStringLiteral("rejectBadge")));
        QVERIFY(!shows(*rejected, QStringLiteral("selectionToggle")));
        QQuickItem* border = below(*cellOf(*window, photos[1].id), QStringLiteral("cellBorder"));
        QCOMPARE(border->property("kind").toString(), QStringLiteral("active"));
        QCOMPARE(border->x(), -2.0);

        // A secondary click opens the photo's context menu, as on the grid, and selects the
        // photo it hit, so the menu acts on it.
        QQuickItem* third = cellOf(*window, photos[3].id);
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
                          third->mapToScene(QPointF(third->width() / 2, third->height() / 2)).toPoint());
        QObject* menu = findObject(*third, QStringLiteral("photoContextMenu"));
        QVERIFY(menu);
        QVERIFY(QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }));
        QCOMPARE(menu->property("photoID").toString(), idText(photos[3].id));
        QCOMPARE(model->activeID(), photos[3].id);
        QCOMPARE(model->selection(), PhotoIDSet{photos[3].id});
        QMetaObject::invokeMethod(menu, "close");
        QVERIFY(QTest::qWaitFor([&] { return !findObject(*third, QStringLiteral("photoContextMenu")); }));

        screenshot(*window, QStringLiteral("edit-bar-filmstrip"));
    }

    void anEmptyListAndANarrowStrip() {
        ViewHarness harness;
        auto model = harness.makeModel();
        model->launch();
        QQuickWindow* window = harness.show(kHost, QSize(400, 131), model.get());
        QVERIFY(window);
        QVERIFY(cells(*window).empty());
        QQuickItem* holes = findItem(*window, QStringLiteral("filmstripPerforations"));
        QVERIFY(holes->property("holeCount").toInt() > 0);
        QVERIFY(!isFlat(window->grabWindow()));
        findItem(*window, QStringLiteral("filmstrip"))->setWidth(8);
        QCOMPARE(holes->width(), 8.0);
        QCOMPARE(holes->property("holeCount").toInt(), 0);
    }

    void scrollsToAPhotoMadeActiveAndStaysLazy() {
        LibraryFixtureOptions options;
        options.photos = 10000;
        ViewHarness harness(options);
        auto model = harness.makeModel();
        model->launch();
        const auto& photos = harness.fixture().photos();
        model->select(photos[0].id);
        QQuickWindow* window = harness.show(kHost, QSize(930, 131), model.get());
        QVERIFY(window);
        auto* list = findItem(*window, QStringLiteral("filmstripList"));
        QVERIFY(list);
        // 930 points show 10 cells; the cache holds about one strip width either side.
        const std::size_t limit = 10 + 2 * 11;
        QVERIFY(cells(*window).size() <= limit);
        const double start = list->property("contentX").toDouble();

        model->setActiveID(photos[5000].id);
        const double target = 5000 * 93 + 43 - 930 / 2.0;
        QVERIFY(QTest::qWaitFor([&] { return std::abs(list->property("contentX").toDouble() - target) < 0.5; }, 3000));
        QVERIFY(cellOf(*window, photos[5000].id));
        QVERIFY(cells(*window).size() <= limit);

        // A new change restarts from where the strip is; clearing the active photo does not scroll.
        model->setActiveID(photos[20].id);
        QTest::qWait(30);
        model->setActiveID(photos[40].id);
        const double centred = 40 * 93 + 43 - 930 / 2.0;
        QVERIFY(QTest::qWaitFor([&] { return std::abs(list->property("contentX").toDouble() - centred) < 0.5; }, 3000));
        model->setActiveID(std::nullopt);
        QTest::qWait(250);
        QCOMPARE(list->property("contentX").toDouble(), centred);
        QVERIFY(start != centred);
        QVERIFY(cells(*window).size() <= limit);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::EditBarFilmstripSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "EditBarFilmstripSmoke.moc"
