// The exporter end to end: generated JPEG and DNG originals read by the real render service
// and rendered by its renderer into a temporary folder, read back with the codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/Exporter.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/concurrency/RunLoopExecutor.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Owns the loop, exporter, render service and two folders that one test needs. A test creates
// originals with original(), passes the photos to run(), which blocks until the export completes,
// and inspects the files through bytesOf().
class ExporterFiles : public ::testing::Test {
protected:
    // Writes an original into the originals folder and returns its catalog photo.
    CatalogPhoto original(const std::string& filename, const Bytes& bytes, CaptureFormat format = CaptureFormat::processed) {
        // The bytes pass through a string unchanged, so the file holds exactly what the caller
        // gave, whether or not it is a valid image.
        testing::writeText(originals / filename, std::string(bytes.begin(), bytes.end()));
        CatalogPhoto p;
        p.filename = filename;
        p.path = (originals / filename).string();
        p.format = format;
        // MetadataSwitch searches the exported bytes for the first of these keywords, so changing
        // it here breaks that test.
        p.keywords = {"Alpenglow", "Summit"};
        return p;
    }

    // Starts the export and then turns the loop on the calling thread. The completion callback
    // stores the paths and stops the loop, which lets run return; the references it captures stay
    // valid because this function does not leave before that.
    std::vector<fs::path> run(std::vector<CatalogPhoto> photos, const ExportSettings& settings) {
        std::vector<fs::path> result;
        exporter.export_(std::move(photos), folder.path(), settings, ExportRendering::with(service),
                         [&](std::vector<fs::path> written) {
                             result = std::move(written);
                             loop.stop();
                         });
        loop.run();
        return result;
    }

    static Bytes bytesOf(const fs::path& path) {
        const std::string text = testing::readText(path);
        return Bytes(text.begin(), text.end());
    }

    // Declared before the exporter that is built on it, so it is constructed first and destroyed
    // last.
    RunLoopExecutor loop;
    Exporter exporter{loop};
    std::shared_ptr<RenderService> service =
        std::make_shared<RenderService>(testing::makePassThroughRenderer(), nullptr, nullptr);
    // Originals and exports live apart, so a listing of the output folder shows exported files
    // alone and a copy cannot collide with its own source.
    testing::TempFolder originals;
    testing::TempFolder folder;
};

// A long edge of 0 keeps the original size, as the HEIF case below shows: 2000 by 1500 goes in and
// comes out.
ExportSettings settingsFor(ExportSettings::Format format, std::int64_t longEdge = 0) {
    ExportSettings s;
    s.format = format;
    s.longEdge = longEdge;
    return s;
}

TEST_F(ExporterFiles, FormatsAndSizes) {
    struct Case {
        const char* label;
        CatalogPhoto photo;
        ExportSettings settings;
        ImageType type;
        // Sizes follow from the long edge: 3000 by 2000 limited to 2048 gives 2000 * 2048 / 3000 =
        // 1365.3, stored as 1365. With 1600 by 1200 the limit is already met, so nothing is
        // enlarged.
        int bits, width, height;
        const char* name;
    } cases[] = {
        {"JPEG scaled to the long edge", original("wide.jpg", testing::makeJpeg({3000, 2000, 90})),
         settingsFor(ExportSettings::Format::jpeg, 2048), ImageType::jpeg, 8, 2048, 1365, "wide.jpg"},
        {"JPEG never enlarged", original("small.JPG", testing::makeJpeg({1600, 1200, 90})),
         settingsFor(ExportSettings::Format::jpeg, 2048), ImageType::jpeg, 8, 1600, 1200, "small.jpg"},
        {"HEIF from a DNG", original("raw.dng", testing::makeDng({.width = 2000, .height = 1500}), CaptureFormat::bayerRAW),
         settingsFor(ExportSettings::Format::heif), ImageType::heif, 8, 2000, 1500, "raw.heic"},
        {"16-bit TIFF", original("tone.jpg", testing::makeJpeg({1200, 900, 90})),
         settingsFor(ExportSettings::Format::tiff16, 600), ImageType::tiff, 16, 600, 450, "tone.tiff"},
    };
    // The cases share one output folder, which works because their output names differ; a repeated
    // name would come back with a number added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto written = run({c.photo}, c.settings);
        // Stops before written[0] is touched when nothing was exported, and prints the first
        // failure line as the reason.
        ASSERT_EQ(written.size(), 1u) << (exporter.failures().empty() ? "" : exporter.failures()[0]);
        EXPECT_EQ(written[0], folder / c.name);
        const ImageProperties p = readImageProperties(bytesOf(written[0]));
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.bitsPerComponent, c.bits);
        EXPECT_EQ(p.pixelWidth, c.width);
        EXPECT_EQ(p.pixelHeight, c.height);
    }
}

TEST_F(ExporterFiles, OriginalFormatCopiesTheFileByteForByte) {
    testing::JpegOptions withGps(640, 480, 90);
    // Gives the original a GPS block, which the copy must still contain even though metadata is
    // switched off below.
    withGps.exif = testing::sampleCameraExif();
    const Bytes bytes = testing::makeJpeg(withGps);
    // The second original is two letters of text without an extension. It can succeed only because
    // a copy never decodes its source.
    std::vector<CatalogPhoto> photos = {original("DSC_1.NEF", bytes), original("NOTES", Bytes{'a', 'b'})};
    // A long edge of 100 would shrink the 640 by 480 picture if it were rendered, so identical
    // bytes also show that the size limit is ignored for copies.
    ExportSettings s = settingsFor(ExportSettings::Format::original, 100);
    s.includeMetadata = false;  // neither switch touches a copy
    const auto written = run(photos, s);
    ASSERT_EQ(written.size(), 2u);
    // The name keeps its upper-case extension, although the contents are JPEG.
    EXPECT_EQ(written[0], folder / "DSC_1.NEF");
    EXPECT_EQ(bytesOf(written[0]), bytes);
    EXPECT_TRUE(readImageProperties(bytesOf(written[0])).metadata.has(ExifDirectory::gps));
    EXPECT_EQ(written[1], folder / "NOTES");
    EXPECT_EQ(bytesOf(written[1]), (Bytes{'a', 'b'}));
}

TEST_F(ExporterFiles, MetadataSwitch) {
    testing::JpegOptions camera(800, 600, 90);
    camera.exif = testing::sampleCameraExif();
    // A recognisable value, so the test can tell whether the original's software entry was carried
    // into the export.
    camera.exif->software = "Camera firmware";
    const CatalogPhoto photo = original("IMG_2.jpg", testing::makeJpeg(camera));
    for (bool include : {true, false}) {
        for (bool removeLocation : {true, false}) {
            SCOPED_TRACE(std::string(include ? "with" : "without") + " metadata, location " +
                         (removeLocation ? "removed" : "kept"));
            ExportSettings s = settingsFor(ExportSettings::Format::jpeg, 400);
            s.includeMetadata = include;
            s.removeLocation = removeLocation;
            const auto written = run({photo}, s);
            ASSERT_EQ(written.size(), 1u);
            const Bytes bytes = bytesOf(written[0]);
            const MetadataDictionaries m = readImageProperties(bytes).metadata;
            EXPECT_EQ(m.has(ExifDirectory::exif), include);
            // Location needs both conditions: with metadata included and location removal on, the
            // file has an Exif block but no GPS block.
            EXPECT_EQ(m.has(ExifDirectory::gps), include && !removeLocation);
            // Searching the raw bytes catches text wherever it sits in the file, including places
            // that the parsed directories do not cover.
            const std::string text(bytes.begin(), bytes.end());
            // The encoder's own IFD0 (orientation 1) is all a file without metadata has there.
            EXPECT_EQ(text.find("Canon") != std::string::npos, include);  // the original's TIFF Make
            EXPECT_EQ(text.find("Alpenglow") != std::string::npos, include);
            EXPECT_EQ(text.find("Camera firmware"), std::string::npos);  // replaced, or absent
            // Frees the name, so every combination exports to the same file name in an empty
            // folder.
            fs::remove(written[0]);
        }
    }
}

TEST_F(ExporterFiles, UnreadableOriginalsFailWithTheRenderersSentence) {
    // A block of one repeated byte has no image header, so decoding fails. It comes first in the
    // list to show that a failure does not stop the photos after it.
    std::vector<CatalogPhoto> photos = {original("bad.jpg", Bytes(4096, 0x5A)),
                                        original("good.jpg", testing::makeJpeg({320, 240, 90}))};
    const auto written = run(photos, settingsFor(ExportSettings::Format::jpeg));
    EXPECT_EQ(written, std::vector<fs::path>{folder / "good.jpg"});
    EXPECT_EQ(exporter.failures(), std::vector<std::string>{"bad.jpg: The preserved original could not be decoded."});
    // Progress counts photos that were dealt with, not files written: one failure and one success
    // make 2.
    EXPECT_EQ(exporter.done(), 2);
    // The failed photo leaves neither an empty file nor a temporary one behind.
    EXPECT_EQ(folder.names(), std::set<std::string>{"good.jpg"});
}

}  // namespace
}  // namespace quorvel
