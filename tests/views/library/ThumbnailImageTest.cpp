// The thumbnail item over a fixture library with real thumbnail files, the real catalog, cache
// and decode gate: first picture, a rewritten thumbnail replacing it only once loaded, and the
// well colour for a photo the catalog lacks.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/controls/ThumbnailImage.hpp"
#include "views/style/QuorvelPalette.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

std::string jpeg(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QColor centreColour(ThumbnailImage& item) {
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    item.paint(&painter);
    painter.end();
    return canvas.pixelColor(20, 15);
}

struct Rig {
    ViewHarness harness{{.photos = 2, .thumbnails = true}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    ThumbnailImage item;
    Rig() {
        model->launch();
        item.setWidth(40);
        item.setHeight(30);
        item.setModel(model.get());
    }
    Uuid photo(std::size_t i) { return harness.fixture().photos().at(i).id; }
};

TEST(ThumbnailImage, ShowsThePictureAndReloadsOnANewVersion) {
    Rig rig;
    const Uuid id = rig.photo(0);
    rig.item.setPhotoID(QString::fromStdString(id.text()));
    ASSERT_TRUE(waitFor([&] { return rig.item.pictureWidth() == 8; }));
    EXPECT_NE(centreColour(rig.item), QuorvelPalette::color("well"));
    // Rewritten with the same picture up to version 3.
    for (int version = rig.model->catalog().thumbnailVersion(id); version < 3; ++version) {
        rig.model->catalog().writeThumbnails({{id, jpeg(8, 6, Qt::blue)}});
        ASSERT_TRUE(waitFor([&] { return rig.model->catalog().thumbnailVersion(id) == version + 1; }));
    }
    const int before = rig.model->catalog().thumbnailVersion(id);
    ASSERT_EQ(before, 3);

    // A rewritten file is shown only once its newer version has loaded; until then the old
    // picture stays.
    rig.model->catalog().writeThumbnails({{id, jpeg(16, 12, Qt::red)}});
    EXPECT_EQ(rig.item.pictureWidth(), 8);
    ASSERT_TRUE(waitFor([&] { return rig.item.pictureWidth() == 16; }));
    EXPECT_EQ(rig.model->catalog().thumbnailVersion(id), 4);
    const QColor shown = centreColour(rig.item);
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.green(), 60);
}

TEST(ThumbnailImage, WellColourWithoutAPicture) {
    Rig rig;
    const QColor well = QuorvelPalette::color("well");
    for (const QString& id : {QString(), QStringLiteral("not an id"),
                              QString::fromStdString(Uuid::random().text())}) {
        SCOPED_TRACE(id.toStdString());
        rig.item.setPhotoID(id);
        // Lets any load run to its end.
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(rig.item.hasPicture());
        EXPECT_EQ(centreColour(rig.item), well);
    }
}

TEST(ThumbnailImage, OutlivesItsModel) {
    Rig rig;
    rig.item.setPhotoID(QString::fromStdString(rig.photo(1).text()));
    ASSERT_TRUE(waitFor([&] { return rig.item.hasPicture(); }));
    rig.model.reset();
    EXPECT_EQ(rig.item.model(), nullptr);
    EXPECT_EQ(centreColour(rig.item), QuorvelPalette::color("well"));
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
