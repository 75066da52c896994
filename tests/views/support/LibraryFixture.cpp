/*
 * Builds on disk the library that a view test opens. The constructor works in one pass: it
 * prepares each photo's record and original file, hands all records to a Catalog over the library
 * folder in one call, writes thumbnails if asked, then flushes and closes the catalog so that a
 * model can open the folder. Two helpers draw the pictures with Qt and encode them as JPEG in
 * memory.
 */
#include "views/support/LibraryFixture.hpp"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include <fstream>
#include <stdexcept>

#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

namespace quorvel::testing {
namespace {

std::string tinyJpeg(int index) {
    QImage image(8, 6, QImage::Format_RGB32);
    // The hue moves 47 degrees per index and wraps, so neighbouring photos differ clearly: photo 7
    // gets 329, photo 8 gets 376 % 360 = 16.
    image.fill(QColor::fromHsv((index * 47) % 360, 120, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

}  // namespace

std::string discJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // drawEllipse takes radii, hence the halving below: a 300 x 200 picture gets a disc of
    // diameter 140 centred at (150, 100).
    const double diameter = 0.7 * std::min(width, height);
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), diameter / 2, diameter / 2);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes.toStdString();
}

LibraryFixture::LibraryFixture(LibraryFixtureOptions options) : libraryFolder_(folder_ / "Library") {
    const auto originals = folder_ / "Originals";
    std::filesystem::create_directories(originals);
    for (int i = 0; i < options.photos; ++i) {
        CatalogPhoto photo;
        photo.filename = "IMG_" + std::to_string(1000 + i) + ".jpg";
        photo.path = (originals / photo.filename).string();
        photo.fileSize = 1000;
        // Photos lie one minute apart, so date order follows the index unless `fields` changes the
        // dates.
        photo.importedAt = Date::fromSecondsSince1970(1.74e9 + i * 60.0);
        photo.captureDate = photo.importedAt;
        // Runs after the defaults and before the file is written, so a changed path decides where
        // the original goes; a changed filename alone leaves the path as it was.
        if (options.fields) options.fields(i, photo);
        if (!(options.originalMissing && options.originalMissing(i))) {
            std::string bytes = options.original ? options.original(i) : std::string();
            if (bytes.empty()) bytes = tinyJpeg(i);
            std::ofstream(photo.path, std::ios::binary) << bytes;
        }
        photos_.push_back(photo);
    }

    // Declared before the catalog so that it is destroyed after it: the services carry only a bare
    // pointer to it.
    ManualExecutor executor;
    CatalogServices services;
    services.executor = &executor;
    Catalog catalog(std::move(services), libraryFolder_);
    catalog.load();
    if (catalog.loadFailed()) throw std::runtime_error("fixture library: " + catalog.errorMessage().value_or(""));
    if (!photos_.empty()) catalog.addPhotos(photos_, Uuid::random(), true);
    if (options.thumbnails) {
        // Written plainly, not through the catalog's durable writes: a fixture of thousands of
        // photos would spend minutes in fsync. Thumbnail versions are not stored, so a model
        // opening the library sees the same as after writeThumbnails.
        const auto folder = libraryFolder_ / "Thumbnails";
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            const int index = static_cast<int>(i);
            std::string bytes = options.thumbnail ? options.thumbnail(index) : std::string();
            if (bytes.empty()) bytes = tinyJpeg(index);
            std::ofstream(folder / (photos_[i].id.text() + ".jpg"), std::ios::binary) << bytes;
        }
    }
    if (!catalog.flush()) throw std::runtime_error("fixture library: not written");
    catalog.closeStore();
    executor.drain();
}

}  // namespace quorvel::testing
