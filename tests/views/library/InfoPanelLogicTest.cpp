// The info panel's header for one photo at a time: the empty state, the aspect, the format
// badge, the virtual-copy line, the metadata rows in order, the path with "~" and the buttons.
// Runs in English (US) in the London time zone (the views tests' environment).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "views/library/InfoPanelLogic.hpp"

namespace quorvel::testing {
namespace {

// Builds catalog records in memory and checks what InfoPanelLogic derives from them when it is
// constructed. The first test runs a table of photos, each with the header expected for it; the
// second pins the exact text of single rows. Both start from photoAt, then read the result back
// through titles, for the order of the rows, or row, for one row by its title. The home folder is
// passed in as kHome, so the "~" paths do not depend on the account running the tests.
const QString kHome = QStringLiteral("/home/ann");

// The default 6000 x 4000 matches the 1.5 aspect and the "6000 × 4000" text expected below;
// passing 0, 0 makes a photo of unknown size. The filename is cut from the path, so the two agree.
CatalogPhoto photoAt(std::string path, int width = 6000, int height = 4000) {
    CatalogPhoto photo;
    photo.id = Uuid::random();
    photo.path = std::move(path);
    photo.filename = std::filesystem::path(photo.path).filename().string();
    photo.pixelWidth = width;
    photo.pixelHeight = height;
    // Shown as "24.53 MB": megabytes of 1,000,000 bytes, where units of 1024 would give about
    // 23.39.
    photo.fileSize = 24'530'000;
    return photo;
}

// Keeps the order of the rows, so one comparison catches a missing row, an extra one and a swapped
// pair.
std::vector<QString> titles(const InfoPanelLogic& logic) {
    std::vector<QString> out;
    for (const InfoPanelRow& row : logic.rows) out.push_back(row.title);
    return out;
}

// Returns a pointer into logic.rows, so it is good only while that logic lives; nullptr when no
// row has the title. Callers dereference it unchecked and so ask only for rows their photo must
// produce.
const InfoPanelRow* row(const InfoPanelLogic& logic, const char* title) {
    for (const InfoPanelRow& r : logic.rows)
        if (r.title == QLatin1String(title)) return &r;
    return nullptr;
}

TEST(InfoPanelLogic, WhatThePanelShows) {
    CatalogPhoto fullExif = photoAt("/home/ann/Pictures/DSC_0001.NEF");
    fullExif.format = CaptureFormat::bayerRAW;
    // Fills every source of a metadata row, so that the case can pin the full order of nine
    // titles.
    fullExif.info = {.make = "NIKON CORPORATION", .model = "NIKON Z 6", .lens = "24-70mm f/4", .iso = 160,
                     .exposureTime = 1.0 / 250, .fNumber = 4, .focalLength = 35, .latitude = 48.8566,
                     .longitude = -2.3522};
    fullExif.captureDate = Date::fromSecondsSince1970(1717245240);  // 2024-06-01 12:34 UTC

    CatalogPhoto isoOnly = photoAt("/home/ann/a.jpg");
    // One value, two rows: the ISO appears under "Exposure" as well as under "ISO".
    isoOnly.info.iso = 400;

    CatalogPhoto copy = photoAt("/home/ann/a.jpg");
    copy.copyName = "Copy 2";
    CatalogPhoto emptyCopy = photoAt("/home/ann/a.jpg");
    // An empty name must give no copy line, so its case leaves copyLine at the empty default.
    emptyCopy.copyName = "";

    CatalogPhoto markup = photoAt("/home/ann/<b>x</b>.jpg");
    markup.info.lens = "<b>x</b>";

    CatalogPhoto proRAW = photoAt("/home/ann/IMG_1.jpg");
    // The file ends in .jpg, yet the badge must be an amber "RAW": the capture format wins over
    // the extension.
    proRAW.format = CaptureFormat::proRAW;

    // Cases name only what differs from these defaults. Designated initializers must follow the
    // order of declaration, so a new field has to be placed where the cases can name it in turn.
    struct Case {
        const char* label;
        std::optional<CatalogPhoto> photo;
        bool missing = false;
        // Expected.
        bool empty = false;
        // The defaults give 6000 / 4000 = 1.5. The aspect is limited at both ends: 12000 / 2000 =
        // 6 becomes 1.8, and 1000 / 3000 = 0.33 becomes 0.62. Without a size it is 4:3.
        double aspect = 1.5;
        QString badge;
        bool badgeAmber = false;
        std::vector<QString> titles;
        QString path;
        QString copyLine;
    };
    // The rows left when a photo has a size but no capture information.
    const std::vector<QString> sizeOnly = {"Dimensions", "File Size"};
    const std::vector<Case> cases = {
        {.label = "no photo", .photo = std::nullopt, .empty = true, .aspect = 4.0 / 3.0},
        {.label = "0 x 0: 4:3, no dimensions",
         .photo = photoAt("/home/ann/a.jpg", 0, 0),
         .aspect = 4.0 / 3.0,
         .badge = "JPG",
         .titles = {"File Size"},
         .path = "~/a.jpg"},
        {.label = "panorama", .photo = photoAt("/home/ann/a.jpg", 12000, 2000), .aspect = 1.8, .badge = "JPG",
         .titles = sizeOnly, .path = "~/a.jpg"},
        {.label = "tall", .photo = photoAt("/home/ann/a.jpg", 1000, 3000), .aspect = 0.62, .badge = "JPG",
         .titles = sizeOnly, .path = "~/a.jpg"},
        {.label = "processed HEIC", .photo = photoAt("/home/ann/IMG_1.heic"), .badge = "HEIC", .titles = sizeOnly,
         .path = "~/IMG_1.heic"},
        {.label = "ProRAW whatever its extension", .photo = proRAW, .badge = "RAW", .badgeAmber = true,
         .titles = sizeOnly, .path = "~/IMG_1.jpg"},
        {.label = "no extension", .photo = photoAt("/home/ann/IMG_2"), .badge = "", .titles = sizeOnly,
         .path = "~/IMG_2"},
        {.label = "full capture information",
         .photo = fullExif,
         .badge = "RAW",
         .badgeAmber = true,
         .titles = {"Camera", "Lens", "Focal", "Exposure", "ISO", "Dimensions", "File Size", "Captured", "GPS"},
         .path = "~/Pictures/DSC_0001.NEF"},
        {.label = "ISO only", .photo = isoOnly, .badge = "JPG",
         .titles = {"Exposure", "ISO", "Dimensions", "File Size"}, .path = "~/a.jpg"},
        {.label = "missing original", .photo = photoAt("/home/ann/a.jpg"), .missing = true, .badge = "JPG",
         .titles = sizeOnly, .path = "~/a.jpg"},
        {.label = "home only a name prefix", .photo = photoAt("/home/anna/a.jpg"), .badge = "JPG",
         .titles = sizeOnly, .path = "/home/anna/a.jpg"},
        {.label = "virtual copy", .photo = copy, .badge = "JPG", .titles = sizeOnly, .path = "~/a.jpg",
         .copyLine = "Virtual Copy · Copy 2"},
        {.label = "empty copy name", .photo = emptyCopy, .badge = "JPG", .titles = sizeOnly, .path = "~/a.jpg"},
        {.label = "markup shown as it is", .photo = markup, .badge = "JPG",
         .titles = {"Lens", "Dimensions", "File Size"}, .path = "~/<b>x</b>.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const InfoPanelLogic logic(c.photo, c.missing, kHome);
        EXPECT_EQ(logic.empty, c.empty);
        EXPECT_NEAR(logic.aspect, c.aspect, 1e-12);
        // Without a photo only the empty flag and the aspect are checked; going on would also
        // dereference the empty c.photo below.
        if (c.empty) continue;
        EXPECT_EQ(logic.badge, c.badge);
        EXPECT_EQ(logic.badgeAmber, c.badgeAmber);
        EXPECT_EQ(titles(logic), c.titles);
        EXPECT_EQ(logic.path, c.path);
        // The full path keeps the home folder even where the shown path starts with "~".
        EXPECT_EQ(logic.fullPath, QString::fromStdString(c.photo->path));
        EXPECT_EQ(logic.copyLine, c.copyLine);
        EXPECT_EQ(logic.filename, QString::fromStdString(c.photo->filename));
        // A missing original: the path in amber, Reveal disabled, Relink shown.
        EXPECT_EQ(logic.pathAmber, c.missing);
        EXPECT_EQ(logic.revealEnabled, !c.missing);
        EXPECT_EQ(logic.relinkShown, c.missing);
    }
}

TEST(InfoPanelLogic, RowValues) {
    CatalogPhoto isoOnly = photoAt("/home/ann/a.jpg");
    isoOnly.info.iso = 400;
    const InfoPanelLogic iso(isoOnly, false, kHome);
    // With neither shutter time nor aperture, the exposure text is the ISO alone.
    EXPECT_EQ(*row(iso, "Exposure"), (InfoPanelRow{"Exposure", "ISO 400", true}));
    EXPECT_EQ(*row(iso, "ISO"), (InfoPanelRow{"ISO", "400", true}));
    EXPECT_EQ(*row(iso, "Dimensions"), (InfoPanelRow{"Dimensions", "6000 × 4000", true}));
    EXPECT_EQ(*row(iso, "File Size"), (InfoPanelRow{"File Size", "24.53 MB", true}));

    CatalogPhoto full = photoAt("/home/ann/a.jpg");
    full.info = {.make = "SONY", .model = "ILCE-7M3", .lens = "<b>x</b>", .focalLength = 35, .latitude = 48.8566,
                 .longitude = -2.3522};
    full.captureDate = Date::fromSecondsSince1970(1717245240);  // 2024-06-01 12:34 UTC, 13:34 in London
    const InfoPanelLogic logic(full, false, kHome);
    EXPECT_EQ(*row(logic, "Camera"), (InfoPanelRow{"Camera", "SONY ILCE-7M3", false}));
    EXPECT_EQ(*row(logic, "Lens"), (InfoPanelRow{"Lens", "<b>x</b>", false}));
    EXPECT_EQ(*row(logic, "Focal"), (InfoPanelRow{"Focal", "35mm", false}));
    // The sign turns into a letter: longitude -2.3522 is written as 2.3522° W.
    EXPECT_EQ(row(logic, "GPS")->value, QString::fromUtf8("48.8566° N, 2.3522° W"));
    const QString captured = row(logic, "Captured")->value;
    EXPECT_TRUE(captured.startsWith(QStringLiteral("Jun 1, 2024"))) << captured.toStdString();
    // Proves the conversion to local time: 12:34 UTC is 13:34 in London's summer, and an
    // unconverted "12:34" does not contain "1:34". The text between date and time stays unpinned.
    EXPECT_TRUE(captured.contains(QStringLiteral("1:34"))) << captured.toStdString();
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // A core application is enough here, since the tests open no window.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
