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

// Fill covers the item and fit stays inside it; both keep the picture's aspect and centre it.
TEST(ThumbnailImage, PlacesThePictureAtItsOwnAspect) {
    using Mode = ThumbnailImage::FillMode;
    struct Case {
        const char* name;
        QSizeF item;
        QSizeF picture;
        Mode mode;
        QRectF expected;
    };
    const Case cases[] = {
        {"panorama filling a 1.8 print", {180, 100}, {600, 100}, Mode::Fill, {-210, 0, 600, 100}},
        {"panorama fitted in a 2.2 print", {220, 100}, {600, 100}, Mode::Fit, {0, 50 - 220.0 / 12, 220, 220.0 / 6}},
        {"portrait filling a 0.62 print", {62, 100}, {100, 300}, Mode::Fill, {0, 50 - 93, 62, 186}},
        {"portrait fitted in a 0.5 print", {50, 100}, {100, 300}, Mode::Fit, {25 - 100.0 / 6, 0, 100.0 / 3, 100}},
        {"same aspect, either mode", {40, 30}, {8, 6}, Mode::Fill, {0, 0, 40, 30}},
        {"same aspect fitted", {40, 30}, {8, 6}, Mode::Fit, {0, 0, 40, 30}},
        {"empty item", {0, 30}, {8, 6}, Mode::Fill, {}},
        {"empty picture", {40, 30}, {0, 0}, Mode::Fit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF placed = ThumbnailImage::pictureRect(c.item, c.picture, c.mode);
        EXPECT_NEAR(placed.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(placed.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(placed.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(placed.height(), c.expected.height(), 1e-9);
    }
}

// A wide picture painted into a 4:3 item: filled, its centre band covers the item; fitted, the
// item's top and bottom rows stay clear.
TEST(ThumbnailImage, FillsOrFitsAWidePicture) {
    Rig rig;
    const Uuid id = rig.photo(0);
    rig.model->catalog().writeThumbnails({{id, discJpeg(240, 40)}});
    rig.item.setPhotoID(QString::fromStdString(id.text()));
    ASSERT_TRUE(waitFor([&] { return rig.item.pictureWidth() == 240; }));
    const auto paint = [&](ThumbnailImage::FillMode mode) {
        rig.item.setFillMode(mode);
        QImage canvas(40, 30, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        rig.item.paint(&painter);
        painter.end();
        return canvas;
    };
    const QImage filled = paint(ThumbnailImage::FillMode::Fill);
    EXPECT_TRUE(rig.item.opaquePainting());
    // The disc, 28 px across in the 40 px high picture, scaled by 30/40: about 21 px round.
    const QRect disc = darkExtent(filled, filled.rect());
    EXPECT_NEAR(disc.width(), disc.height(), 1);
    EXPECT_NEAR(disc.height(), 21, 1);
    EXPECT_EQ(qAlpha(filled.pixel(20, 0)), 255);

    const QImage fitted = paint(ThumbnailImage::FillMode::Fit);
    EXPECT_FALSE(rig.item.opaquePainting());
    // 40 x 6.7 px in the middle of the item; nothing drawn above or below.
    EXPECT_EQ(qAlpha(fitted.pixel(20, 2)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(20, 27)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(2, 15)), 255);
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
