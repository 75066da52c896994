// Journeys through the assembled main window, as a user takes them with the mouse and the
// keyboard: what a right-click, a search, a reject, an open drop-down, the workspace switch and
// a slider drag in the editor do to the photos the user sees, checked on the model and the
// catalog.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/JourneyHarness.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {

namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Edit half of the window's Library/Edit switch, or null when the window has none.
QQuickItem* editSegment(Journey& journey) {
    QQuickItem* picker = journey.item(QStringLiteral("workspacePicker"));
    return picker ? qobject_cast<QQuickItem*>(findObject(*picker, QStringLiteral("segment1"))) : nullptr;
}

}  // namespace

class JourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarnings> warnings_;

private slots:
    void initTestCase() { warnings_ = std::make_unique<QmlWarnings>(); }
    void cleanupTestCase() { warnings_.reset(); }
    void init() {
        // The single keys serve the first model of a process only.
        QVERIFY2(!KeyboardShortcuts::installed(), "each journey runs in a process of its own: name one case");
        warnings_->take();
    }
    void cleanup() {
        const QStringList warnings = warnings_->take();
        QVERIFY2(warnings.isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + warnings.join('\n')));
    }

    // A search hides the clicked photo; the right-click on the one left selects it, so the
    // removal takes that photo and the hidden one keeps its rating, keywords and edit.
    void removingFromTheMenuTakesTheClickedPhotoNotAHiddenOne() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        journey.click(*journey.cell(0));
        QCOMPARE(model.activeID(), std::optional<Uuid>(journey.id(0)));

        journey.click(*journey.item(QStringLiteral("searchField")));
        journey.type(QStringLiteral("dunes"));
        QTRY_COMPARE(model.visibleCount(), 1);
        // The active photo went with the search to the one still shown.
        QCOMPARE(model.activeID(), std::optional<Uuid>(journey.id(1)));

        QQuickItem* dunes = nullptr;
        QTRY_VERIFY((dunes = journey.cell(1)));
        journey.settle();
        journey.click(*dunes, Qt::RightButton);
        QObject* menu = nullptr;
        QTRY_VERIFY((menu = findObject(*dunes, QStringLiteral("photoContextMenu"))) && menu->property("opened").toBool());
        QVERIFY(model.selection() == PhotoIDSet{journey.id(1)});
        journey.settle();
        QQuickItem* remove = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, remove), Q_ARG(int, 23));
        QVERIFY(remove);
        QCOMPARE(remove->property("text").toString(), QStringLiteral("Remove from Library…"));
        journey.click(*remove);

        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = journey.item(QStringLiteral("alertMessage"))));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Remove \u201Cdunes-0413.jpg\u201D from the library?"));
        QQuickItem* confirm = journey.item(QStringLiteral("alertButton0"));
        QVERIFY(confirm);
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("Remove from Library"));
        QTRY_VERIFY(confirm->isEnabled() && confirm->opacity() == 1.0);
        journey.settle();
        journey.click(*confirm);

        QTRY_VERIFY(!journey.record(1));
        const auto harbour = journey.record(0);
        QVERIFY(harbour);
        QCOMPARE(harbour->rating, 4);
        QCOMPARE(harbour->keywords, (std::vector<std::string>{"harbour", "boats"}));
        QCOMPARE(harbour->recipe.exposure, 0.7);
        QCOMPARE(model.catalog().photos().size(), std::size_t(Journey::kPhotos - 1));
    }

    // A click on a photo takes the keyboard from the search field, and Escape in the field
    // gives it back to the photos; the typed search stays as it was.
    void keysActOnPhotosAfterAClickOrEscapeLeavesTheSearch() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        QQuickItem* search = journey.item(QStringLiteral("searchField"));
        QVERIFY(search);
        journey.click(*search);
        journey.type(QStringLiteral("-04"));
        QTRY_COMPARE(model.filterText(), QStringLiteral("-04"));
        QCOMPARE(model.visibleCount(), Journey::kPhotos);

        journey.click(*journey.cell(2));
        journey.type(QStringLiteral("3"));
        QTRY_COMPARE(journey.record(2)->rating, 3);
        QCOMPARE(model.filterText(), QStringLiteral("-04"));
        QCOMPARE(search->property("text").toString(), QStringLiteral("-04"));

        journey.click(*search);
        QVERIFY(search->hasActiveFocus());
        journey.key(Qt::Key_Escape);
        QVERIFY(!search->hasActiveFocus());
        journey.type(QStringLiteral("2"));
        QTRY_COMPARE(journey.record(2)->rating, 2);
        QCOMPARE(search->property("text").toString(), QStringLiteral("-04"));
        QCOMPARE(model.visibleCount(), Journey::kPhotos);
    }

    // X hides the second photo from All Photos and hands the place to the third; the arrow and
    // the next rating go on from there.
    void rejectKeepsThePlaceInTheGrid() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        journey.click(*journey.cell(1));
        journey.type(QStringLiteral("x"));
        QTRY_COMPARE(model.visibleCount(), Journey::kPhotos - 1);
        QCOMPARE(journey.record(1)->flag, PhotoFlag::reject);
        QCOMPARE(model.activeID(), std::optional<Uuid>(journey.id(2)));

        journey.key(Qt::Key_Right);
        QCOMPARE(model.activeID(), std::optional<Uuid>(journey.id(3)));
        journey.type(QStringLiteral("4"));
        QTRY_COMPARE(journey.record(3)->rating, 4);
        QCOMPARE(journey.record(2)->rating, 0);
        QCOMPARE(journey.record(0)->rating, 4);  // as it came
    }

    // An open sort list owns the keyboard: Down and Return choose the next sort, and nothing
    // moves the active photo or opens the editor.
    void anOpenDropDownTakesTheArrowsAndReturn() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        journey.click(*journey.cell(1));
        QCOMPARE(model.sort(), LibrarySort::captureDate);

        QQuickItem* sort = journey.item(QStringLiteral("sortMenu"));
        QVERIFY(sort);
        journey.click(*sort);
        auto* popup = sort->property("popup").value<QObject*>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        journey.key(Qt::Key_Down);
        journey.key(Qt::Key_Return);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(model.sort(), LibrarySort::importDate);
        QCOMPARE(model.activeID(), std::optional<Uuid>(journey.id(1)));
        QCOMPARE(model.workspace(), Workspace::library);
    }

    // A slider drag in the editor reaches the library: once back there, the photo's thumbnail
    // is the render of the recipe the drag left, not the one it started from.
    void aDraggedSliderReachesTheLibraryThumbnail() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        journey.click(*journey.cell(3));
        QQuickItem* edit = editSegment(journey);
        QVERIFY(edit);
        journey.click(*edit);
        QTRY_COMPARE(model.workspace(), Workspace::edit);

        QQuickItem* slider = nullptr;
        QTRY_VERIFY((slider = journey.item(QStringLiteral("slider-Exposure"))));
        // The panel scrolls: bring the slider into the window as the user would.
        for (QQuickItem* up = slider->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable")) continue;
            auto* content = up->property("contentItem").value<QQuickItem*>();
            QVERIFY(content);
            up->setProperty("contentY", slider->mapToItem(content, QPointF(0, 0)).y() - 40);
            break;
        }
        journey.settle();
        auto* track = qobject_cast<QQuickItem*>(findObject(*slider, QStringLiteral("sliderTrackInput")));
        QVERIFY(track);
        const QPointF inWindow = track->mapToScene(QPointF(track->width() / 2, track->height() / 2));
        QVERIFY(QRectF(QPointF(0, 0), journey.window().size()).contains(inWindow));
        const double before = journey.record(3)->recipe.exposure;
        // Pressed in the middle, moved right in steps, released: one recipe edit.
        const QPointF start = track->mapToScene(QPointF(track->width() / 2, track->height() / 2));
        QTest::mousePress(&journey.window(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&journey.window(), (start + QPointF(4.0 * step, 0)).toPoint());
            journey.settle();
        }
        QTest::mouseRelease(&journey.window(), Qt::LeftButton, Qt::NoModifier,
                            (start + QPointF(40, 0)).toPoint());
        QTRY_VERIFY(!model.editState()->interacting());
        const LookRecipe settled = journey.record(3)->recipe;
        QVERIFY(settled.exposure > before);

        journey.type(QStringLiteral("g"));
        QTRY_COMPARE(model.workspace(), Workspace::library);

        // What the library should show: the program's own thumbnail render of that recipe.
        const CatalogPhoto photo = *journey.record(3);
        const auto renderer = ServiceEditorRenderer::of(model);
        const std::vector<std::uint8_t> expected =
            renderer->thumbnailJPEG(renderer->capturedPhoto(photo, {}), settled, 512, {});
        const std::filesystem::path file = model.catalog().thumbnailWrites({{photo.id, ""}}).at(0).url;
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(file) == std::string(expected.begin(), expected.end()), 30000);
        QVERIFY(journey.record(3)->recipe == settled);
    }

    // The workspace switch follows the workspace however it changed, and takes a second click.
    void theWorkspaceSwitchFollowsTheWorkspace() {
        Journey journey;
        QVERIFY(journey.start());
        AppModel& model = journey.model();
        journey.click(*journey.cell(0));
        QQuickItem* picker = journey.item(QStringLiteral("workspacePicker"));
        QQuickItem* edit = editSegment(journey);
        QVERIFY(picker && edit);

        journey.click(*edit);
        QTRY_COMPARE(model.workspace(), Workspace::edit);
        QCOMPARE(picker->property("currentIndex").toInt(), 1);
        journey.type(QStringLiteral("g"));
        QTRY_COMPARE(model.workspace(), Workspace::library);
        QCOMPARE(picker->property("currentIndex").toInt(), 0);
        journey.click(*edit);
        QTRY_COMPARE(model.workspace(), Workspace::edit);
        QCOMPARE(picker->property("currentIndex").toInt(), 1);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::JourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "JourneyTest.moc"
