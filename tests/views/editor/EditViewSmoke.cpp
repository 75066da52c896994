// The edit view in QML on fixture libraries: the empty state's variants and buttons, one
// canvas item across changes of active photo, the double click, the split handle, the look
// bar with the crop tool, the split of a cropped photo lining up, and the screenshots edit-view,
// edit-split, edit-split-crop and edit-empty.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <fstream>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "support/TestImages.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/editor/PhotoCanvasController.hpp"
#include "views/editor/PhotoCanvasItem.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_AIBarPlugin)

namespace quorvel::testing {

namespace {

const QUrl kEditView(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml"));

// Records the panels asked for; every one comes back cancelled.
class RecordingPanels final : public FilePanels {
public:
    void show(FilePanelRequest request, Completion done) override {
        requests.push_back(request);
        done({});
    }
    std::vector<FilePanelRequest> requests;
};

QString text(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

// A 3:2 photo: a grey ground with a red disc of radius 100 at its centre.
void writeDiscPhoto(const std::string& path) {
    Rgb8 picture;
    picture.width = 1200;
    picture.height = 800;
    picture.pixels.assign(1200 * 800 * 3, 150);
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1200; ++x) {
            if (std::hypot(x - 600, y - 400) > 100) continue;
            const auto at = static_cast<std::size_t>((y * 1200 + x) * 3);
            picture.pixels[at] = 210;
            picture.pixels[at + 1] = picture.pixels[at + 2] = 30;
        }
    }
    const Bytes jpeg = makeJpeg(picture, 95);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

// The bounding box of the clearly red pixels inside `area`.
QRect redExtent(const QImage& image, const QRect& area) {
    QRect extent;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 90 && c.blue() < 90) extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

// Closes the canvas and lets the placeholder thumbnail's background load end before the model
// goes: the loader's task reaches the model's thumbnail cache when it finishes. A render the
// canvas stopped may still be drawing on the pool and then reports to the harness's executor,
// so the wait covers a slow one too (the sanitizer builds).
void closeCanvas(AppModel& model) {
    model.setActiveID(std::nullopt);
    QTest::qWait(1500);
}

}  // namespace

class EditViewSmoke : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { PhotoCanvasItem::setRendererFactory({}); }

    void anActiveIdTheCatalogNoLongerHoldsShowsTheEmptyState() {
        ViewHarness harness({.photos = 2});
        AppModelEnvironment environment = harness.environment();
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        model->setActiveID(Uuid::random());
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        QVERIFY(findItem(*window, QStringLiteral("emptyEditView"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("canvasPlace"))->isVisible());
        QCOMPARE(text(*window, "emptyTitle"), QStringLiteral("No Photo Selected"));
        QCOMPARE(text(*window, "emptyMessage"),
                 QStringLiteral("Choose a frame from the filmstrip below or return to the contact sheet."));
        QVERIFY(findItem(*window, QStringLiteral("filmstripPlace"))->isVisible());
        QQuickItem* button = findItem(*window, QStringLiteral("emptyButton"));
        QCOMPARE(button->property("contentItem").value<QQuickItem*>()->property("title").toString(),
                 QStringLiteral("Open Library (G)"));
        click(*window, *button);
        QCOMPARE(model->workspace(), Workspace::library);
    }

    void anEmptyLibraryOffersTheImport() {
        ViewHarness harness;
        AppModelEnvironment environment = harness.environment();
        auto panels = std::make_shared<RecordingPanels>();
        environment.filePanels = panels;
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        QCOMPARE(text(*window, "emptyMessage"),
                 QStringLiteral("Import RAW or HEIF photographs to begin developing in the editor."));
        QQuickItem* button = findItem(*window, QStringLiteral("emptyButton"));
        QCOMPARE(button->property("contentItem").value<QQuickItem*>()->property("title").toString(),
                 QStringLiteral("Import Photos…"));
        screenshot(*window, QStringLiteral("edit-empty"));
        click(*window, *button);
        QVERIFY(waitFor([&] { return !panels->requests.empty(); }));
        QCOMPARE(QString::fromStdString(panels->requests.front().prompt), QStringLiteral("Review Import"));
    }

    // Split with a crop: the before half is framed as the edit is, so the disc cut by the line
    // is one round disc, not two halves of different sizes.
    void splitWithACropLinesUp() {
        ViewHarness harness({.photos = 1, .fields = [](int, CatalogPhoto& photo) {
                                 photo.pixelWidth = 1200;
                                 photo.pixelHeight = 800;
                                 photo.recipe.crop = CropBox{.x = 0.25, .y = 0.25, .width = 0.5, .height = 0.5};
                                 photo.recipe.exposure = 0.3;
                             }});
        writeDiscPhoto(harness.fixture().photos()[0].path);
        AppModelEnvironment environment = harness.environment();
        environment.makeRender = [&harness](bool) { return std::make_unique<TestRenderCaches>(harness.defaults()); };
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        model->setWorkspace(Workspace::edit);
        model->select(harness.fixture().photos()[0].id);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        QVERIFY(waitFor([&] { return canvasItem->canvas()->hasDraft() && !canvasItem->canvas()->rendering(); }));
        model->editState()->setBeforeAfterMode(BeforeAfterMode::split);
        model->editState()->setSplitPosition(0.5);
        QVERIFY(waitFor([&] { return canvasItem->canvas()->showsBeforeDraft(); }));
        QTest::qWait(300);
        const QImage shot = screenshot(*window, QStringLiteral("edit-split-crop"));
        QQuickItem* drawn = findItem(*window, QStringLiteral("canvasDraft"));
        QVERIFY(drawn);
        const QRect area = sceneRect(*drawn);
        const QRect disc = redExtent(shot, area);
        const int middle = area.center().x();
        QVERIFY(disc.left() < middle && disc.right() > middle);
        // A third of the picture's height across, whichever half.
        const QByteArray detail = "disc " + QByteArray::number(disc.width()) + "x" + QByteArray::number(disc.height()) +
                                  " in " + QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        QVERIFY2(std::abs(disc.width() - disc.height()) <= 2, detail.constData());
        QVERIFY2(std::abs(disc.height() - area.height() / 2) <= 3, detail.constData());
        // Left and right of the line the disc reaches equally far.
        QVERIFY2(std::abs((middle - disc.left()) - (disc.right() - middle)) <= 3, detail.constData());
        closeCanvas(*model);
    }

    void theCanvasStaysOneItemAcrossPhotoChanges() {
        auto fake = std::make_shared<FakeEditorRenderer>();
        PhotoCanvasItem::setRendererFactory([fake](AppModel&) { return fake; });
        ViewHarness harness({.photos = 4});
        auto model = harness.makeModel();
        model->launch();
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        PhotoCanvasController& canvas = *canvasItem->canvas();
        QVERIFY(fake->waitForCalls(1));
        fake->finish(0, 1200, 800);
        QVERIFY(waitFor([&] { return canvas.hasDraft(); }));
        const SharedDraft first = canvas.currentDraft();
        for (int i = 1; i <= 3; ++i) {
            model->select(harness.fixture().photos()[std::size_t(i)].id);
            QVERIFY(waitFor([&] { return fake->callCount() >= std::size_t(i + 1); }));
            QCOMPARE(findItem(*window, QStringLiteral("photoCanvas")), static_cast<QQuickItem*>(canvasItem));
            QCOMPARE(canvas.currentDraft(), first);  // kept until the new photo's first delivery
            fake->releaseAll();
        }
        fake->releaseAll();
        closeCanvas(*model);
    }

    void gesturesSplitAndTheLookBar() {
        ViewHarness harness({.photos = 2, .fields = [](int, CatalogPhoto& photo) {
                                 photo.pixelWidth = 1200;
                                 photo.pixelHeight = 900;
                             }});
        // A real picture of the photo's pixel size, so 100 % is larger than the canvas.
        {
            const Bytes jpeg = makeJpeg(JpegOptions(1200, 900, 90));
            std::ofstream(harness.fixture().photos()[0].path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        AppModelEnvironment environment = harness.environment();
        environment.makeRender = [&harness](bool) { return std::make_unique<TestRenderCaches>(harness.defaults()); };
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        QVERIFY(waitFor([&] { return canvasItem->canvas()->hasDraft() && !canvasItem->canvas()->rendering(); }));
        screenshot(*window, QStringLiteral("edit-view"));

        // A double click on the image: 100 %, then back to fit.
        QQuickItem* surface = findItem(*window, QStringLiteral("gestureSurface"));
        QVERIFY(surface && surface->isVisible());
        const QPoint centre = surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2)).toPoint();
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(waitFor([&] { return !model->editState()->zoomToFit(); }));
        QTest::qWait(400);
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(waitFor([&] { return model->editState()->zoomToFit(); }));
        QTest::qWait(400);  // the drawn rectangle eases back to fit

        // Ctrl+wheel: a notch in leaves fit (1.1 x the fit scale), a notch out returns to it.
        auto wheel = [&](int delta) {
            QWheelEvent event(QPointF(centre), QPointF(window->mapToGlobal(centre)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &event);
        };
        wheel(120);
        QVERIFY(waitFor([&] { return !model->editState()->zoomToFit(); }));
        wheel(-120);
        QVERIFY(waitFor([&] { return model->editState()->zoomToFit(); }));

        // A pan drag at 100 %: the offset follows the pointer.
        model->zoomToActualSize();
        QTest::qWait(50);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, centre + QPoint(6 * step, 0), 10);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 0));
        QVERIFY(waitFor([&] { return model->editState()->panOffset().width() > 20; }));
        QVERIFY(!canvasItem->canvas()->panDragStart);
        model->zoomToFit();
        QTest::qWait(400);

        // Split: no gesture surface; the handle drags the line and stops at 5 %.
        model->editState()->setBeforeAfterMode(BeforeAfterMode::split);
        QVERIFY(waitFor([&] { return canvasItem->canvas()->showsBeforeDraft(); }));
        QVERIFY(!surface->isVisible());
        QQuickItem* handle = findItem(*window, QStringLiteral("splitHandle"));
        QVERIFY(handle && handle->isVisible());
        const QPoint grip = handle->mapToScene(QPointF(14, 14)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(window, QPoint(2, grip.y()));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(2, grip.y()));
        QCOMPARE(model->editState()->splitPosition(), 0.05);
        model->editState()->setSplitPosition(0.5);
        QTest::qWait(50);
        screenshot(*window, QStringLiteral("edit-split"));

        // The look bar and its hairline leave with the crop tool.
        model->editState()->setAiMode(true);
        QVERIFY(findItem(*window, QStringLiteral("lookBarPlace"))->isVisible());
        QTRY_VERIFY(findItem(*window, QStringLiteral("aiBar")));  // the Describe bar fills the place
        QVERIFY(findItem(*window, QStringLiteral("lookBarHairline"))->isVisible());
        model->toggleCanvasTool(ActiveEditCanvasTool::crop);
        QVERIFY(!findItem(*window, QStringLiteral("lookBarPlace"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("lookBarHairline"))->isVisible());
        QVERIFY(findItem(*window, QStringLiteral("cropOverlayPlace"))->property("active").toBool());
        // The crop tool's render runs on the pool and reports to the harness's executor, which
        // goes with the harness: let it end first (slow under the sanitizers).
        QVERIFY(waitFor([&] { return !canvasItem->canvas()->rendering(); }));
        closeCanvas(*model);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::EditViewSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "EditViewSmoke.moc"
