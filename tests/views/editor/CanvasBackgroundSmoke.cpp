// The canvas's background work in the edit view with the real render service on a generated
// JPEG: an edit writes a 512-pixel thumbnail that a library ThumbnailImage of the photo then
// shows, and the clipping warnings draw their overlay over the picture (screenshot
// edit-clipping).
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QTest>

#include <fstream>
#include <iterator>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/HistogramState.hpp"
#include "catalog/Catalog.hpp"
#include "support/TestImages.hpp"
#include "views/controls/ThumbnailImage.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/editor/PhotoCanvasItem.hpp"
#include "views/support/ViewHarness.hpp"

// These macros pull statically linked QML plugins into the binary; without them the engine could
// not resolve the modules that EditView.qml needs.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)

namespace quorvel::testing {

namespace {

const QUrl kEditView(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml"));

// qWaitFor keeps processing events while it polls, so results posted from other threads can
// arrive. The minute is only an upper limit, as it returns once `done` holds.
bool waitFor(const std::function<bool()>& done, int ms = 60000) { return QTest::qWaitFor(done, ms); }

}  // namespace

class CanvasBackgroundSmoke : public QObject {
    Q_OBJECT

private slots:
    // The steps build on one another: the library's item must hold its small picture before the
    // edit, and the overlay checks need a draft on screen.
    void anEditWritesTheThumbnailTheLibraryShowsAndClippingDrawsItsOverlay() {
        ViewHarness harness({.photos = 1, .thumbnails = true});
        const CatalogPhoto& photo = harness.fixture().photos()[0];
        {
            // Black left, white right: both warnings have pixels to paint.
            Rgb8 picture{900, 600, std::vector<std::uint8_t>(900 * 600 * 3)};
            // The vector starts zeroed, so only the right half is written and x below 450 stays
            // black. Pixel (450, 0) starts at byte 1350.
            for (int y = 0; y < 600; ++y)
                for (int x = 450; x < 900; ++x)
                    for (int c = 0; c < 3; ++c) picture.pixels[std::size_t((y * 900 + x) * 3 + c)] = 255;
            const Bytes jpeg = makeJpeg(picture, 92);
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the model launches and reads the photo.
            std::ofstream(photo.path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        AppModelEnvironment environment = harness.environment();
        // The factory holds the harness by reference. The harness is declared before the model, so
        // it outlives it.
        environment.makeRender = [&harness](bool) { return std::make_unique<TestRenderCaches>(harness.defaults()); };
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        PhotoCanvasController& canvas = *canvasItem->canvas();
        QVERIFY(waitFor([&] { return canvas.hasDraft() && !canvas.rendering(); }));

        // The library's picture of the photo, as a grid cell holds it.
        ThumbnailImage thumbnail(window->contentItem());
        thumbnail.setModel(model.get());
        thumbnail.setPhotoID(QString::fromStdString(photo.id.text()));
        thumbnail.setSize(QSizeF(120, 80));
        QVERIFY(waitFor([&] { return thumbnail.hasPicture(); }));
        const int tinyWidth = thumbnail.pictureWidth();
        // A picture already 512 wide would let the later wait for 512 pass without any new
        // thumbnail.
        QVERIFY(tinyWidth < 512);

        Catalog& catalog = model->catalog();
        QCOMPARE(catalog.thumbnailVersion(photo.id), 0);
        LookRecipe recipe = catalog.photo(photo.id)->recipe;
        recipe.exposure = 1.5;
        model->setRecipe(recipe);
        QVERIFY(waitFor([&] { return catalog.thumbnailVersion(photo.id) == 1; }));
        // The write list is asked for here only to learn where the photo's thumbnail file lies.
        std::ifstream in(catalog.thumbnailWrites({{photo.id, ""}}).at(0).url, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QImage written;
        QVERIFY(written.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                     "JPEG"));
        // The 900 x 600 photo is wider than high, so its long edge, the width, is 512. That is why
        // the item's pictureWidth is compared with the same number below.
        QCOMPARE(std::max(written.width(), written.height()), 512);
        QVERIFY(waitFor([&] { return thumbnail.pictureWidth() == 512; }));
        // Events run for another 200 ms, so a second write arriving in that time would show as
        // version 2.
        QTest::qWait(200);
        QCOMPARE(catalog.thumbnailVersion(photo.id), 1);
        QCOMPARE(canvas.baselineRecipeForThumb()->exposure, 1.5);

        // The warnings: the overlay comes with the draft on screen and is drawn over it.
        QQuickItem* overlay = findItem(*window, QStringLiteral("canvasClipping"));
        // The item exists from the start but is hidden, so the wait below sees a real change.
        QVERIFY(overlay && !overlay->isVisible());
        model->toggleClippingWarnings();
        // The overlay is computed in the background and reaches the state first; the item's
        // visibility is waited for separately.
        QVERIFY(waitFor([&] { return model->histogramState()->clippingOverlay() != nullptr; }));
        QVERIFY(waitFor([&] { return overlay->isVisible(); }));
        // An overlay of another size than the draft would mark the wrong parts of the picture.
        QCOMPARE(overlay->size(), findItem(*window, QStringLiteral("canvasDraft"))->size());
        screenshot(*window, QStringLiteral("edit-clipping"));
        // Switching off is checked without a wait: the state and the item must both be cleared by
        // the time the call returns.
        model->toggleClippingWarnings();
        QVERIFY(!model->histogramState()->clippingOverlay());
        QVERIFY(!overlay->isVisible());

        // The photo is closed and events run on while the model and the item that points to it are
        // still alive.
        model->setActiveID(std::nullopt);
        QTest::qWait(300);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The home directory is replaced before the application object exists, so paths resolved
    // during start-up already use the temporary one.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // Qt Quick Controls takes its style only before the first QML that uses it is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::CanvasBackgroundSmoke test;
    // qExec returns the number of failures, which becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "CanvasBackgroundSmoke.moc"
