/*
 * Checks how photo metadata and thumbnails are taken from image files, and which damaged files are
 * refused. The first tests pass hand-built ImageProperties to parse, so each rule is seen without
 * a file; the later ones write generated pictures to disk and go through read, readWithThumbnail
 * and thumbnail. Decoders that count their calls show whether a thumbnail came from an embedded
 * picture or from a full decode. Expected dates need the process to run in Berlin's time zone, and
 * one test changes TZ for a moment, so tests here must not share a process in parallel.
 */
#include "catalog/PhotoMetadata.hpp"

#include "catalog/ImageFileCompleteness.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

namespace quorvel {
namespace {

using testing::Bytes;

// A generated file on disk, removed when the test ends.
class TempFile {
public:
    // The file lives exactly as long as this object, so a path taken from it is of use only inside
    // the same scope.
    TempFile(const Bytes& bytes, const std::string& extension) : path_(testing::writeTemporaryFile(bytes, extension)) {}
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Decoders that count full decodes of the main picture.
struct CountingDecoders {
    int processedDecodes = 0;
    // Shared with the decoders handed out, so a test can set nativeSize before a call and read the
    // decode count and last settings after it.
    std::shared_ptr<testing::FakeRawDecoder> raw = std::make_shared<testing::FakeRawDecoder>();
    PhotoMetadata::FullImageDecoders decoders() {
        // The callback holds this object's address, so the CountingDecoders must outlive each set
        // of decoders it gives out.
        return {[this](std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
                    ++processedDecodes;
                    return decodeImage(bytes, options);
                },
                raw};
    }
};

// 14:30 on 1 June 2024 in the test's zone (Berlin, summer time: UTC+2).
const Date kJuneFirst = *Date::fromISO8601("2024-06-01T12:30:00Z");

// An upright landscape picture without any metadata; tests add only the entries their rule is
// about.
ImageProperties props(ImageType type, int width = 6000, int height = 4000, int orientation = 1) {
    ImageProperties p;
    p.type = type;
    p.pixelWidth = width;
    p.pixelHeight = height;
    p.orientation = orientation;
    return p;
}

// ---- format and size --------------------------------------------------------------------

TEST(PhotoMetadata, ExtensionSetsAreTheListedOnes) {
    // The count notices an extension added or dropped anywhere in the RAW set, while the samples
    // below notice one swapped for another only if it is among them.
    EXPECT_EQ(PhotoMetadata::rawExtensions().size(), 27u);
    EXPECT_EQ(PhotoMetadata::imageExtensions(),
              (PhotoMetadata::ExtensionSet{"jpg", "jpeg", "heic", "heif", "hif", "tif", "tiff", "png", "avif", "webp"}));
    for (const char* e : {"dng", "cr3", "gpr", "3fr", "x3f", "iiq"}) EXPECT_EQ(PhotoMetadata::rawExtensions().count(e), 1u) << e;
}

// Either sign is enough for RAW: a RAW extension in any case (.DNG, .Cr3) even when the type says
// TIFF or unknown, or a RAW type behind an ordinary or unknown extension. A file with neither,
// even one without an extension, counts as processed.
TEST(PhotoMetadata, FormatComesFromTheExtensionOrTheType) {
    struct Case {
        const char* file;
        ImageType type;
        CaptureFormat want;
    } cases[] = {
        {"/p/IMG_1.DNG", ImageType::tiff, CaptureFormat::bayerRAW},
        {"/p/IMG_1.Cr3", ImageType::unknown, CaptureFormat::bayerRAW},
        {"/p/IMG_1.xyz", ImageType::rawImage, CaptureFormat::bayerRAW},
        {"/p/IMG_1.tif", ImageType::dng, CaptureFormat::bayerRAW},
        {"/p/IMG_1.jpg", ImageType::jpeg, CaptureFormat::processed},
        {"/p/IMG_1", ImageType::unknown, CaptureFormat::processed},
    };
    for (const Case& c : cases) EXPECT_EQ(PhotoMetadata::parse(props(c.type), c.file).format, c.want) << c.file;
}

TEST(PhotoMetadata, RotatedOrientationsSwapTheSize) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto r = PhotoMetadata::parse(props(ImageType::jpeg, 6000, 4000, orientation), "a.jpg");
        // EXIF orientations 5 to 8 include a quarter turn, so 6000 x 4000 stored is 4000 x 6000 as
        // seen; 1 to 4 only mirror or turn by half and keep the size.
        const bool rotated = orientation >= 5;
        EXPECT_EQ(r.pixelWidth, rotated ? 4000 : 6000) << orientation;
        EXPECT_EQ(r.pixelHeight, rotated ? 6000 : 4000) << orientation;
    }
}

// ---- fields ---------------------------------------------------------------------------

TEST(PhotoMetadata, TextsAreTrimmedOfSpacesAndTabsOnly) {
    // A text of blanks becomes an empty string, not a missing value, and the line feed after "RF
    // 50mm" stays because only spaces and tabs are cut.
    ImageProperties p = props(ImageType::jpeg);
    p.metadata.tiff["Make"] = std::string("  Canon ");
    p.metadata.tiff["Model"] = std::string("   ");
    p.metadata.exif["LensModel"] = std::string("\tRF 50mm\n");
    const PhotoInfo info = PhotoMetadata::parse(p, "a.jpg").info;
    EXPECT_EQ(info.make, "Canon");
    EXPECT_EQ(info.model, "");
    EXPECT_EQ(info.lens, "RF 50mm\n");
}

// Values are not converted between kinds: the number 7 is no make and the text "1/250" is no
// exposure time. Whole numbers do widen, so a focal length of 50 reads as 50.0.
TEST(PhotoMetadata, NumbersAcceptOnlyNumberValues) {
    ImageProperties p = props(ImageType::jpeg);
    p.metadata.tiff["Make"] = std::int64_t(7);
    p.metadata.exif["ExposureTime"] = std::string("1/250");
    p.metadata.exif["FNumber"] = 2.8;
    p.metadata.exif["FocalLength"] = std::int64_t(50);
    p.metadata.exif["FocalLenIn35mmFilm"] = 1e300;  // not representable: left out, not undefined
    const PhotoInfo info = PhotoMetadata::parse(p, "a.jpg").info;
    EXPECT_EQ(info.make, std::nullopt);
    EXPECT_EQ(info.exposureTime, std::nullopt);
    EXPECT_EQ(info.fNumber, 2.8);
    EXPECT_EQ(info.focalLength, 50.0);
    EXPECT_EQ(info.focalLength35, std::nullopt);
}

// With {100, 200} the first entry wins; an empty list, a text and a missing entry all give no ISO.
TEST(PhotoMetadata, IsoIsTheFirstOfTheList) {
    struct Case {
        std::optional<PropertyValue> value;
        std::optional<int> want;
    } cases[] = {
        {std::vector<double>{100, 200}, 100},
        {std::vector<double>{}, std::nullopt},
        {std::string("100"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ImageProperties p = props(ImageType::jpeg);
        // Left unset for the last case, so that one tests a missing key and not an empty value.
        if (c.value) p.metadata.exif["ISOSpeedRatings"] = *c.value;
        EXPECT_EQ(PhotoMetadata::parse(p, "a.jpg").info.iso, c.want);
    }
}

// Only a capital "S" or "W" negates; "s", "w" or no reference at all leaves the number as it was
// read. A coordinate without its partner is dropped, so a photo has both or neither.
TEST(PhotoMetadata, GpsSignsFollowTheExactReferences) {
    struct Case {
        std::optional<double> latitude, longitude;
        const char* latitudeRef;
        const char* longitudeRef;
        std::optional<double> wantLatitude, wantLongitude;
    } cases[] = {
        {48.85, 2.35, "S", "W", -48.85, -2.35},
        {48.85, 2.35, "s", "w", 48.85, 2.35},
        {48.85, 2.35, "N", "E", 48.85, 2.35},
        {48.85, 2.35, nullptr, nullptr, 48.85, 2.35},
        {48.85, std::nullopt, "S", "W", std::nullopt, std::nullopt},
        {std::nullopt, 2.35, "S", "W", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ImageProperties p = props(ImageType::jpeg);
        if (c.latitude) p.metadata.gps["Latitude"] = *c.latitude;
        if (c.longitude) p.metadata.gps["Longitude"] = *c.longitude;
        if (c.latitudeRef) p.metadata.gps["LatitudeRef"] = std::string(c.latitudeRef);
        if (c.longitudeRef) p.metadata.gps["LongitudeRef"] = std::string(c.longitudeRef);
        const PhotoInfo info = PhotoMetadata::parse(p, "a.jpg").info;
        // Exact comparison is fine here, since the sign is the only thing that changes.
        EXPECT_EQ(info.latitude, c.wantLatitude) << (c.latitudeRef ? c.latitudeRef : "-");
        EXPECT_EQ(info.longitude, c.wantLongitude) << (c.longitudeRef ? c.longitudeRef : "-");
    }
}

// DateTimeOriginal is asked first, and DateTime is used only when the first is missing or not
// text. A first text that is malformed ends the search with no date, even beside a good DateTime.
// Wall-clock times are turned into UTC: 14:30 in June is 12:30, 18:00 in December is 17:00. In
// year 1 the offset is 53 min 28 s, so 01:00:00 becomes 00:06:32, while 00:30:00 would fall into
// the year before and is refused.
TEST(PhotoMetadata, CaptureDateIsLocalWallClockTime) {
    const Date tiffDate = *Date::fromISO8601("2023-12-24T17:00:00Z");  // 18:00 in winter time
    struct Case {
        std::optional<PropertyValue> original;
        std::optional<PropertyValue> tiff;
        std::optional<Date> want;
    } cases[] = {
        {std::string("2024:06:01 14:30:00"), std::string("2023:12:24 18:00:00"), kJuneFirst},
        {std::nullopt, std::string("2023:12:24 18:00:00"), tiffDate},
        {std::int64_t(20240601), std::string("2023:12:24 18:00:00"), tiffDate},  // not text: the next source
        {std::string("2024-06-01 14:30:00"), std::string("2023:12:24 18:00:00"), std::nullopt},
        {std::string("0000:00:00 00:00:00"), std::nullopt, std::nullopt},
        {std::string("0000:01:01 12:00:00"), std::nullopt, std::nullopt},
        // Berlin's mean time of year 1 is 53 min 28 s ahead of UTC: its first hour is year 0.
        {std::string("0001:01:01 00:30:00"), std::nullopt, std::nullopt},
        {std::string("0001:01:01 01:00:00"), std::nullopt, *Date::fromISO8601("0001-01-01T00:06:32Z")},
        {std::string("9999:12:31 23:59:59"), std::nullopt, *Date::fromISO8601("9999-12-31T22:59:59Z")},
        {std::string("2023:02:29 10:00:00"), std::nullopt, std::nullopt},
        {std::string("2024:02:29 10:00:00"), std::nullopt, *Date::fromISO8601("2024-02-29T09:00:00Z")},
        {std::string("2024:06:01 14:30:00 "), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Fresh properties for each case, so an entry set by one case cannot answer for the next.
        ImageProperties p = props(ImageType::jpeg);
        if (c.original) p.metadata.exif["DateTimeOriginal"] = *c.original;
        if (c.tiff) p.metadata.tiff["DateTime"] = *c.tiff;
        const auto got = PhotoMetadata::parse(p, "a.jpg").captureDate;
        EXPECT_EQ(got, c.want) << (got ? got->iso8601() : "none");
    }
}

TEST(PhotoMetadata, CaptureDatesPastYear9999InUtcAreLeftOut) {
    // West of UTC the last second of year 9999 is already year 10000 there.
    const std::string berlin = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // New York is five hours behind UTC in December: 23:59:59 becomes 04:59:59 in year 10000 and
    // is refused, while 18:59:59 becomes 23:59:59, the last second that fits. Both are read before
    // the zone is put back and compared after it.
    const auto last = PhotoMetadata::exifDate("9999:12:31 23:59:59");
    const auto earlier = PhotoMetadata::exifDate("9999:12:31 18:59:59");
    ::setenv("TZ", berlin.c_str(), 1);
    ::tzset();
    EXPECT_EQ(last, std::nullopt);
    EXPECT_EQ(earlier, Date::fromISO8601("9999-12-31T23:59:59Z"));
}

// ---- files ------------------------------------------------------------------------------

TEST(PhotoMetadata, RotatedJpegReadsUprightWithItsCaptureInformation) {
    testing::JpegOptions o;
    o.width = 6000;
    o.height = 4000;
    o.quality = 70;
    o.exif = testing::sampleCameraExif();
    // Orientation 6 is a quarter turn, so the 6000 x 4000 stored here must come out as 4000 x 6000
    // below.
    o.exif->orientation = 6;
    o.thumbnail = true;
    const TempFile file(testing::makeJpeg(o), ".jpg");

    const auto r = PhotoMetadata::read(file.path());
    // Stops the test here, as the lines below reach into the result.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->format, CaptureFormat::processed);
    EXPECT_EQ(r->pixelWidth, 4000);
    EXPECT_EQ(r->pixelHeight, 6000);
    EXPECT_EQ(r->captureDate, kJuneFirst);
    EXPECT_EQ(r->info.make, "Canon");
    EXPECT_EQ(r->info.model, "EOS R5");
    EXPECT_EQ(r->info.lens, "RF24-70mm F2.8 L IS USM");
    EXPECT_EQ(r->info.iso, 400);
    // A missing value turns into 0 and fails the comparison, so presence needs no check of its
    // own.
    EXPECT_NEAR(r->info.exposureTime.value_or(0), 0.004, 1e-9);
    EXPECT_NEAR(r->info.fNumber.value_or(0), 2.8, 1e-9);
    EXPECT_NEAR(r->info.focalLength.value_or(0), 35.0, 1e-9);
    EXPECT_EQ(r->info.focalLength35, 35);
    // Negative because the sample lies south and west. EXIF keeps coordinates as fractions of
    // degrees, minutes and seconds, hence the wider tolerance.
    EXPECT_NEAR(r->info.latitude.value_or(0), -48.85, 1e-4);
    EXPECT_NEAR(r->info.longitude.value_or(0), -2.35, 1e-4);

    // The 32 x 24 embedded thumbnail is used as it is (upright), and the 24 MP picture is
    // never decoded.
    CountingDecoders counting;
    const auto withThumb = PhotoMetadata::readWithThumbnail(file.path(), 512, counting.decoders());
    EXPECT_EQ(withThumb.pixelWidth, 4000);
    EXPECT_EQ(withThumb.pixelHeight, 6000);
    EXPECT_EQ(withThumb.captureDate, kJuneFirst);
    EXPECT_EQ(withThumb.info, r->info);
    ASSERT_TRUE(withThumb.thumbnail);
    // The thumbnail comes back as encoded bytes, so its size is read from its own header. 24 x 32
    // is the embedded picture after the quarter turn; the limit of 512 does not enlarge it.
    const ImageProperties thumb = readImageProperties(*withThumb.thumbnail);
    EXPECT_EQ(thumb.type, ImageType::jpeg);
    EXPECT_EQ(thumb.pixelWidth, 24);
    EXPECT_EQ(thumb.pixelHeight, 32);
    EXPECT_EQ(counting.processedDecodes, 0);
}

// With no embedded picture to use, the decoder has to run, which the count of one decode proves.
TEST(PhotoMetadata, WithoutAnEmbeddedThumbnailThePictureIsDecodedSmallAndUpright) {
    testing::JpegOptions o;
    o.width = 1200;
    o.height = 800;
    o.exif = testing::ExifFields{};
    // Another quarter turn: 1200 x 800 is seen as 800 x 1200. Fitted to 256, the height becomes
    // 256 and the width 800 * 256 / 1200 = 170.67, rounded to 171.
    o.exif->orientation = 8;
    const TempFile file(testing::makeJpeg(o), ".jpg");
    CountingDecoders counting;
    const auto image = PhotoMetadata::thumbnail(file.path(), 256, counting.decoders());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 171);
    EXPECT_EQ(image->height(), 256);
    EXPECT_EQ(counting.processedDecodes, 1);

    // A small picture is not enlarged.
    const auto big = PhotoMetadata::thumbnail(file.path(), 5000, counting.decoders());
    ASSERT_TRUE(big);
    // The limit of 5000 is above the long side of 1200, so the upright size stays.
    EXPECT_EQ(big->width(), 800);
    EXPECT_EQ(big->height(), 1200);
    // A limit of 0 gives no image at all, not an empty one.
    EXPECT_FALSE(PhotoMetadata::thumbnail(file.path(), 0, counting.decoders()));
}

TEST(PhotoMetadata, DngReadsAsRawWithItsSizeAndPrefersItsPreview) {
    testing::DngOptions o;
    o.width = 256;
    o.height = 192;
    // The two files differ only in the preview and in the case of the extension, so a difference
    // in the results below comes from one of these.
    const TempFile plain(testing::makeDng(o), ".dng");
    o.preview = true;
    const TempFile withPreview(testing::makeDng(o), ".DNG");

    for (const std::string& path : {plain.path(), withPreview.path()}) {
        const auto r = PhotoMetadata::read(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->format, CaptureFormat::bayerRAW);
        // The size of the main picture is expected for both files, though the second one also
        // holds a smaller preview of 64 x 48.
        EXPECT_EQ(r->pixelWidth, 256);
        EXPECT_EQ(r->pixelHeight, 192);
        EXPECT_EQ(r->info.iso, 200);
        EXPECT_NEAR(r->info.exposureTime.value_or(0), 1.0 / 125.0, 1e-9);
    }

    CountingDecoders counting;
    const auto previewThumb = PhotoMetadata::thumbnail(withPreview.path(), 512, counting.decoders());
    ASSERT_TRUE(previewThumb);
    EXPECT_EQ(previewThumb->width(), 64);  // the preview's own size
    EXPECT_EQ(previewThumb->height(), 48);
    // Zero RAW decodes prove that the preview was the source.
    EXPECT_EQ(counting.raw->state->decodes, 0);

    // The fake decoder does not take its size from the file, so it is set to match the DNG.
    // Limited to 128, 256 x 192 gives 128 x 96.
    counting.raw->nativeSize = {256, 192};
    const auto decoded = PhotoMetadata::readWithThumbnail(plain.path(), 128, counting.decoders());
    EXPECT_EQ(counting.raw->state->decodes, 1);
    ASSERT_TRUE(decoded.thumbnail);
    const ImageProperties thumb = readImageProperties(*decoded.thumbnail);
    EXPECT_EQ(thumb.pixelWidth, 128);
    EXPECT_EQ(thumb.pixelHeight, 96);
}

// A RAW file without a preview is decoded on LibRaw's half-size path (a scale of at most
// 0.5) whenever half of the sensor still covers the thumbnail's long side; a smaller sensor
// is decoded whole and scaled down, so the thumbnail is never short of pixels.
TEST(PhotoMetadata, ARawWithoutAPreviewIsDecodedAtHalfSizeWhenHalfCoversTheThumbnail) {
    // One file serves all cases, since the size that matters is the one the fake decoder reports.
    const TempFile plain(testing::makeDng(testing::DngOptions{}), ".dng");
    const struct {
        const char* name;
        // Half of the long side is compared with the limit: 1024 / 2 = 512 just covers it, 1022 /
        // 2 = 511 does not. The portrait case has its long side in the height, so comparing widths
        // alone (384) would fail it. A sensor of 400 is below the limit and gives a thumbnail of
        // 400.
        PixelSize native;
        int maxEdge;
        bool half;
        int thumbnailLong;
    } cases[] = {
        {"24 MP sensor", {6000, 4000}, 512, true, 512},
        {"half exactly the edge", {1024, 768}, 512, true, 512},
        {"half one pixel short", {1022, 766}, 512, false, 512},
        {"portrait sensor", {768, 1024}, 512, true, 512},
        {"sensor smaller than the edge", {400, 300}, 512, false, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the count of exactly one decode belongs to this case.
        CountingDecoders counting;
        counting.raw->nativeSize = c.native;
        const auto r = PhotoMetadata::readWithThumbnail(plain.path(), c.maxEdge, counting.decoders());
        ASSERT_EQ(counting.raw->state->decodes, 1);
        // Settings exist only after a decode, so this has to hold before they are read.
        ASSERT_TRUE(counting.raw->state->lastSettings);
        // Only the side of 0.5 is checked, because the exact scale may be lower still.
        EXPECT_EQ(counting.raw->state->lastSettings->scaleFactor <= 0.5, c.half)
            << counting.raw->state->lastSettings->scaleFactor;
        ASSERT_TRUE(r.thumbnail);
        const ImageProperties thumb = readImageProperties(*r.thumbnail);
        EXPECT_EQ(std::max(thumb.pixelWidth, thumb.pixelHeight), c.thumbnailLong);
    }
}

// The PNG part comes first, so it is checked even where the HEIC part has to be skipped.
TEST(PhotoMetadata, PngAndHeicRead) {
    const TempFile png(testing::makePng(64, 48, false, true), ".png");
    const auto r = PhotoMetadata::read(png.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->format, CaptureFormat::processed);
    EXPECT_EQ(r->pixelWidth, 64);
    EXPECT_EQ(r->pixelHeight, 48);
    // A picture without capture information gives an empty PhotoInfo and no date, yet still counts
    // as read.
    EXPECT_EQ(r->info, PhotoInfo{});
    EXPECT_EQ(r->captureDate, std::nullopt);
    // No decoders are passed here, so the default ones do the work.
    const auto pngThumb = PhotoMetadata::readWithThumbnail(png.path(), 32);
    ASSERT_TRUE(pngThumb.thumbnail);
    EXPECT_EQ(readImageProperties(*pngThumb.thumbnail).pixelWidth, 32);

    Bytes heic;
    // Whether HEIC can be written depends on how libheif was built. A runtime error from the
    // generator is taken to mean no encoder, and the rest of the test is skipped, not failed.
    try {
        heic = testing::makeHeic(96, 64, 80, testing::sampleCameraExif());
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    }
    const TempFile file(heic, ".heic");
    const auto h = PhotoMetadata::readWithThumbnail(file.path(), 48);
    EXPECT_EQ(h.pixelWidth, 96);
    EXPECT_EQ(h.pixelHeight, 64);
    EXPECT_EQ(h.info.make, "Canon");
    EXPECT_EQ(h.info.iso, 400);
    EXPECT_EQ(h.captureDate, kJuneFirst);
    ASSERT_TRUE(h.thumbnail);
    EXPECT_EQ(readImageProperties(*h.thumbnail).pixelWidth, 48);

    // The ten bytes missing at the end are enough for the whole file to be refused.
    const TempFile cut(Bytes(heic.begin(), heic.end() - 10), ".heic");
    EXPECT_EQ(PhotoMetadata::read(cut.path()), std::nullopt);
}

// ---- unreadable files ---------------------------------------------------------------

void expectUnreadable(const std::string& path, const std::string& what) {
    // The three entry points must agree about a bad file, each in its own way: read gives nothing,
    // readWithThumbnail gives a result with zero size and empty fields, and thumbnail gives no
    // image. The label goes into each message, as many files pass through here.
    EXPECT_EQ(PhotoMetadata::read(path), std::nullopt) << what;
    const auto r = PhotoMetadata::readWithThumbnail(path, 256);
    EXPECT_EQ(r.pixelWidth, 0) << what;
    EXPECT_EQ(r.pixelHeight, 0) << what;
    EXPECT_EQ(r.captureDate, std::nullopt) << what;
    EXPECT_EQ(r.info, PhotoInfo{}) << what;
    EXPECT_FALSE(r.thumbnail) << what;
    EXPECT_FALSE(PhotoMetadata::thumbnail(path, 256)) << what;
}

// Carries an embedded thumbnail on purpose: it can still be whole when the main picture is cut,
// and must not make such a file pass as readable.
Bytes jpegWithExif() {
    testing::JpegOptions o;
    o.width = 320;
    o.height = 240;
    o.exif = testing::sampleCameraExif();
    o.thumbnail = true;
    return testing::makeJpeg(o);
}

// Each of these must be refused as a whole, even if its header could still give a size or a date.
TEST(PhotoMetadata, DamagedFilesAreUnreadable) {
    const Bytes jpeg = jpegWithExif();
    testing::DngOptions dngOptions;
    dngOptions.preview = true;
    const Bytes dng = testing::makeDng(dngOptions);
    const Bytes png = testing::makePng(64, 48);

    // A baseline JPEG declaring 65000 x 65000 pixels: its SOF0 size fields rewritten.
    Bytes huge = testing::makeJpeg(testing::testPattern(16, 16), 90);
    // Starts behind the two-byte start marker and looks for FF C0. After the marker come two
    // length bytes and one for the precision, so the height is at i + 5 and i + 6 and the width at
    // i + 7 and i + 8. 0xFD 0xE8 is 65000. The loop bound keeps i + 8 inside the buffer, and only
    // the first match is changed.
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }

    // A fixed seed, so the same garbage is tested on each run.
    std::mt19937 random(7);
    Bytes garbage(4096);
    for (auto& b : garbage) b = std::uint8_t(random());
    Bytes garbageAfterMagic = garbage;
    // Looks like a JPEG by its first bytes, so the refusal has to come from what follows them and
    // not from the type check.
    garbageAfterMagic[0] = 0xFF, garbageAfterMagic[1] = 0xD8, garbageAfterMagic[2] = 0xFF;

    // Keeps the given share from the front: 0.7 of 1000 bytes leaves the first 700.
    const auto cut = [](const Bytes& b, double fraction) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(double(b.size()) * fraction)); };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* extension;
    } cases[] = {
        {"empty", {}, ".jpg"},
        {"jpeg cut in its header", cut(jpeg, 0.05), ".jpg"},
        {"jpeg cut in its picture", cut(jpeg, 0.7), ".jpg"},
        {"dng cut", cut(dng, 0.5), ".dng"},
        {"png cut", cut(png, 0.8), ".png"},
        {"webp cut", cut(testing::makeWebp(64, 48), 0.8), ".webp"},
        {"huge declared size", huge, ".jpg"},
        {"garbage", garbage, ".jpg"},
        {"garbage behind a JPEG marker", garbageAfterMagic, ".jpg"},
        {"text named as RAW", Bytes{'h', 'e', 'l', 'l', 'o'}, ".cr2"},
    };
    for (const Case& c : cases) {
        const TempFile file(c.bytes, c.extension);
        expectUnreadable(file.path(), c.what);
    }
    // The path does not exist, so this covers a failure to open, not one of content.
    expectUnreadable("/nonexistent/quorvel/photo.jpg", "missing file");
    // On Linux a folder can be opened for reading although its bytes cannot be read, so noticing a
    // failed open is not enough.
    expectUnreadable(std::filesystem::temp_directory_path().string(), "a folder");
}

// What real cameras and editors write is read; files cut short in their pictures are not.
TEST(PhotoMetadata, StructureRulesFollowRealFiles) {
    testing::DngOptions dngOptions;
    dngOptions.preview = true;
    const Bytes dng = testing::makeDng(dngOptions);
    const Bytes jpeg = jpegWithExif();
    // The cuts below count bytes from the end, so they mean what their labels say only if the
    // generated file ends in the marker FF D9.
    ASSERT_EQ(jpeg.end()[-2], 0xFF);
    ASSERT_EQ(jpeg.end()[-1], 0xD9);
    const Bytes withoutEnd(jpeg.begin(), jpeg.end() - 2);
    Bytes trailing = jpeg;
    // Zero padding, stray FF bytes and some text, none of which belongs to the picture.
    trailing.insert(trailing.end(), {0x00, 0x00, 0xFF, 0xFF, 'x', 'y'});
    const auto cutAt = [](const Bytes& b, double fraction) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(double(b.size()) * fraction)); };
    // Counted in bytes from the end of a JPEG: 1 leaves half of the end marker, 2 removes it, and
    // 3 also takes the last byte of the scan, the first loss that makes the file unreadable.
    const auto withoutLast = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.end() - std::ptrdiff_t(n)); };
    // 4:2:0 stores blocks of 16 x 16 pixels, and 97 x 61 is a multiple in neither direction: it
    // needs 7 columns and 4 rows, the last ones only partly filled. A check that rounds down would
    // expect too few blocks.
    const Bytes subsampled = testing::makeJpeg420(97, 61, false);
    // A progressive JPEG builds its picture up over several scans, so without the end marker
    // nothing tells whether a scan is missing. That is why it is refused where the baseline file
    // is accepted.
    const Bytes progressive = testing::makeJpeg420(97, 61, true);
    const Bytes tagged = testing::makeTaggedTiff(40, 30, codecs::detail::displayP3Profile());

    struct Case {
        const char* what;
        Bytes bytes;
        const char* extension;
        bool readable;
    } cases[] = {
        {"dng", dng, ".dng", true},
        {"dng with stray next-directory pointers", testing::withStrayNextPointers(dng), ".dng", true},
        {"dng with its raw strip past the end", testing::withMainStripPastTheEnd(dng), ".dng", false},
        {"jpeg without its end marker after a complete scan", withoutEnd, ".jpg", true},
        {"jpeg without the end marker's last byte", withoutLast(jpeg, 1), ".jpg", true},
        {"jpeg with bytes after its end marker", trailing, ".jpg", true},
        {"jpeg cut in the middle of its scan", cutAt(jpeg, 0.7), ".jpg", false},
        {"jpeg cut a byte into its scan's end", withoutLast(jpeg, 3), ".jpg", false},
        {"4:2:0 jpeg without its end marker", withoutLast(subsampled, 2), ".jpg", true},
        {"4:2:0 jpeg cut in its last block row", withoutLast(subsampled, 12), ".jpg", false},
        {"progressive jpeg without its end marker", withoutLast(progressive, 2), ".jpg", false},
        {"tiff with a profile", tagged, ".tif", true},
        {"tiff with a profile cut by one byte", withoutLast(tagged, 1), ".tif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFile file(c.bytes, c.extension);
        const auto r = PhotoMetadata::read(file.path());
        // Not an assertion, so one wrong verdict does not hide those of the later cases.
        EXPECT_EQ(r.has_value(), c.readable);
        // Refused files go through all three entry points again; for readable ones the verdict of
        // read is enough.
        if (!c.readable) expectUnreadable(file.path(), c.what);
    }
}

TEST(PhotoMetadata, TiffDirectoryFloodIsWalkedWithinBounds) {
    // 2000 directories, each with 64 SubIFDs entries listing all 2000: once 8 KB of memory per
    // byte of file. Now at most the bound of directories is visited, whatever the file says.
    const Bytes flood = testing::makeTiffSubDirectoryFlood(2000, 64);
    // 2000 directories with 64 lists of 2000 each make 256 million references, so following each
    // of them is not an option.
    const auto walk = walkTiff(flood);
    ASSERT_TRUE(walk);
    // The walk still has to report itself complete, and the file still has to pass the
    // completeness check below: a flood of directories alone does not make a picture damaged.
    EXPECT_TRUE(walk->complete);
    // Shows that sub-directories are followed at all; a walk that stopped after the first one
    // would meet the upper bound too.
    EXPECT_GT(walk->directoriesVisited, 1);
    EXPECT_LE(walk->directoriesVisited, kMaxTiffDirectories);
    EXPECT_TRUE(isCompleteImageFile(flood, ImageType::tiff));
}

#if defined(__SANITIZE_THREAD__)
// Symbolises an address of this program, which loads its debug information once.
[[gnu::noinline]] void loadSanitizerSymbolizer() {
    char where[256];
    // The text is thrown away; the call matters only for what it loads. The function is kept out
    // of line so that its return address lies in the calling code.
    __sanitizer_symbolize_pc(__builtin_return_address(0), "%f", where, sizeof where);
}
#else
// Empty without ThreadSanitizer, so the test can call it in either build.
void loadSanitizerSymbolizer() {}
#endif

TEST(PhotoMetadata, TiffAboveOneGibibyteIsReadByRanges) {
    // A small picture with its directories first, then a hole (the file is sparse on disk).
    const Bytes tiff = testing::makeTiff(64, 48, false, testing::sampleCameraExif());
    // 64 MiB above the limit, so the file cannot take the path for files read whole.
    const std::uintmax_t size = PhotoMetadata::kMaxFileBytes + (std::uintmax_t(64) << 20);
    const TempFile large(tiff, ".tif");
    std::filesystem::resize_file(large.path(), size);
    const TempFile cut(testing::withMainStripPastTheEnd(tiff), ".tif");
    // Enlarged to the same size, so this file takes the same path as the large one. Its strip has
    // to lie past the new end, not just past the small file's.
    std::filesystem::resize_file(cut.path(), size);

    // Only the large file's reads belong in the measured window. A small read first starts
    // the loop pool's threads, and under ThreadSanitizer the symboliser is loaded now: it
    // loads on the process's first report, even one a suppression then drops (oneTBB's,
    // timing-dependent), and costs about 50 MB, which failed this test now and then.
    const TempFile small(tiff, ".tif");
    // A counter of its own, so the warm-up decode is not added to the one checked further down.
    CountingDecoders warmUp;
    ASSERT_TRUE(PhotoMetadata::readWithThumbnail(small.path(), 32, warmUp.decoders()).thumbnail);
    loadSanitizerSymbolizer();

    // ru_maxrss is the highest memory use so far and never falls, so the first value has to be
    // taken after the warm-up and right before the large file is read.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto r = PhotoMetadata::read(large.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixelWidth, 64);
    EXPECT_EQ(r->pixelHeight, 48);
    EXPECT_EQ(r->captureDate, kJuneFirst);
    EXPECT_EQ(r->info.make, "Canon");
    CountingDecoders counting;
    const auto withThumb = PhotoMetadata::readWithThumbnail(large.path(), 32, counting.decoders());
    ASSERT_TRUE(withThumb.thumbnail);
    EXPECT_EQ(readImageProperties(*withThumb.thumbnail).pixelWidth, 32);
    // This TIFF has no embedded thumbnail, so its picture is decoded once, and that decode lies
    // inside the measured window as well.
    EXPECT_EQ(counting.processedDecodes, 1);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // Linux counts in kilobytes, so the limit is 128 MiB, far below the more than 1 GiB that
    // holding the whole file would take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024) << "kilobytes; the file was read whole";

    // Comes after the measurement, so its reads do not count towards it.
    expectUnreadable(cut.path(), "large tiff with its strip past the end");
}

TEST(PhotoMetadata, AFullDecodeHoldsTheMemoryGateWhileItRuns) {
    // A PNG has no embedded thumbnail, so its picture is decoded; meanwhile the bytes it
    // expects to hold are taken from the gate, and given back after.
    MemoryBudget budget(std::size_t(1) << 30);
    const TempFile png(testing::makePng(64, 48), ".png");
    // Stays empty if the decoder is never called, which the assertion below tells apart from a
    // decode that held nothing.
    std::optional<std::size_t> inUseDuringDecode;
    const PhotoMetadata::FullImageDecoders decoders{
        [&](std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
            // The budget can be seen in use only from inside the decode, as the bytes are back
            // before readWithThumbnail returns.
            inUseDuringDecode = budget.inUse();
            return decodeImage(bytes, options);
        },
        nullptr, &budget};
    // A PNG needs no RAW decoder, so the null one given above is never reached.
    ASSERT_TRUE(PhotoMetadata::readWithThumbnail(png.path(), 32, decoders).thumbnail);
    ASSERT_TRUE(inUseDuringDecode);
    EXPECT_GT(*inUseDuringDecode, 0u);
    // Bytes still held here would shrink the budget for each later decode.
    EXPECT_EQ(budget.inUse(), 0u);
}

TEST(PhotoMetadata, GarbageMetadataLeavesAReadablePicture) {
    // A JPEG whose EXIF block is noise still has its size; it has no capture information.
    Bytes jpeg = testing::makeJpeg(testing::testPattern(40, 30), 90);
    // The length 0x0040 counts its own two bytes but not the marker, so the segment takes 2 + 64 =
    // 66 bytes, the 0x42 filled up to below. Its 18 fixed bytes end in a valid little-endian TIFF
    // header with the first directory at offset 8, so the 48 random bytes are read as a directory
    // and not turned away at the header.
    Bytes app1{0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0, 0, 0};
    std::mt19937 random(11);
    while (app1.size() < 0x42) app1.push_back(std::uint8_t(random()));
    // Right behind the two-byte start marker, where an EXIF block is expected.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    const TempFile file(jpeg, ".jpg");
    const auto r = PhotoMetadata::read(file.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixelWidth, 40);
    EXPECT_EQ(r->pixelHeight, 30);
}

// Random byte changes, insertions and cuts of real files: the readers must come back
// with a value every time (the sanitizer build checks memory on the way).
TEST(PhotoMetadata, MutatedFilesNeverCrashTheReaders) {
    // Small pictures keep 150 rounds quick.
    testing::DngOptions dngOptions;
    dngOptions.width = 64;
    dngOptions.height = 48;
    dngOptions.preview = true;
    const std::vector<std::pair<Bytes, std::string>> seeds = {
        {jpegWithExif(), ".jpg"}, {testing::makeDng(dngOptions), ".dng"}, {testing::makePng(32, 24), ".png"},
        {testing::makeTiff(32, 24, false, testing::sampleCameraExif()), ".tif"}, {testing::makeWebp(32, 24), ".webp"}};
    // The fixed seed makes a failing round fail again on the next run.
    std::mt19937 random(2024);
    CountingDecoders counting;
    // The same size as the seed DNG, so RAW decodes fit what the file declares.
    counting.raw->nativeSize = {64, 48};
    const auto decoders = counting.decoders();
    for (int round = 0; round < 150; ++round) {
        // Takes the five seeds in turn, so each one gets 30 rounds.
        const auto& [seed, extension] = seeds[std::size_t(round) % seeds.size()];
        Bytes bytes = seed;
        const int edits = 1 + int(random() % 8);
        // One to eight edits. The loop stops once the bytes are gone, because a cut at position 0
        // empties them and the remainder below would then divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = std::uint8_t(random()); break;
            // Flipping one bit always changes the byte, while the random value above may happen to
            // equal the old one.
            case 1: bytes[at] ^= std::uint8_t(1u << (random() % 8)); break;
            case 2: bytes.insert(bytes.begin() + std::ptrdiff_t(at), std::uint8_t(random())); break;
            // Cuts the file off at this point; later edits work on what is left.
            case 3: bytes.resize(at); break;
            }
        }
        // Keeps the seed's extension, so changed bytes still reach the reader meant for that kind
        // of file.
        const TempFile file(bytes, extension);
        (void)PhotoMetadata::read(file.path());
        const auto r = PhotoMetadata::readWithThumbnail(file.path(), 64, decoders);
        // A changed file may have a thumbnail or not; only one without any bytes is wrong.
        if (r.thumbnail) {
            EXPECT_FALSE(r.thumbnail->empty());
        }
        // Holds for refused files too, whose width is 0.
        EXPECT_GE(r.pixelWidth, 0);
    }
}

}  // namespace
}  // namespace quorvel
