/*
 * Checks the two gates an original passes by its metadata: which file extensions the server takes,
 * and which info records count as valid. Decoding and validation are separate steps. decode throws
 * on malformed or incomplete JSON, while validate judges the name, date and version of a record
 * that already exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/PhoneLinkServer.hpp"
#include "link/RAWHandoffInfo.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

TEST(PhoneLinkServerTest, AcceptsFiveLowerCaseExtensions) {
    EXPECT_EQ(PhoneLinkServer::acceptedExtensions(),
              (std::set<std::string, std::less<>>{"dng", "heic", "heif", "jpeg", "jpg"}));
}

TEST(RAWHandoffInfoTest, ValidateAcceptsOnlySafeNamesOfOriginalsAndStorableDates) {
    struct Case {
        const char* label;
        std::string name;
        double capturedAt;
        bool valid;
    };
    // Milliseconds since 1970: noon UTC on 1 May 2024, an ordinary date, so the name alone decides
    // those rows.
    const double may2024 = 1714564800000.0;
    // The NUL row passes its length, 7, because the literal would otherwise end after "a". The
    // date rows sit one millisecond either side of the limits: 253402300799999 is the last of year
    // 9999 and passes, 253402300800000 fails.
    const Case cases[] = {
        {"empty", "", may2024, false},
        {"dot", ".", may2024, false},
        {"dot dot", "..", may2024, false},
        {"slash", "a/b.dng", may2024, false},
        {"backslash", "a\\b.dng", may2024, false},
        {"NUL", std::string("a\0b.dng", 7), may2024, false},
        {"upper-case DNG", "X.DNG", may2024, true},
        {"heic", "IMG_0001.heic", may2024, true},
        {"jpeg", "IMG_0001.JPEG", may2024, true},
        {"png", "x.png", may2024, false},
        {"no extension", "dng", may2024, false},
        {"trailing dot", "x.dng.", may2024, false},
        {"year 10000", "x.dng", 253402300800000.0, false},
        {"last moment of 9999", "x.dng", 253402300799999.0, true},
        {"year 1", "x.dng", -62135596800000.0, true},
        {"year 0", "x.dng", -62135596800001.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RAWHandoffInfo info;
        info.originalFilename = c.name;
        info.capturedAt = c.capturedAt;
        EXPECT_EQ(info.validate(), c.valid);
    }
    RAWHandoffInfo second;
    second.originalFilename = "x.dng";
    // Name and date are fine here, so the version alone causes the refusal.
    second.version = 2;
    EXPECT_FALSE(second.validate());
}

// A width of -4032 reads as absent without spoiling the record, and the unknown key "extra" is
// ignored.
TEST(RAWHandoffInfoTest, DecodesRequiredKeysAndReadsNegativeSizesAsAbsent) {
    const auto info = RAWHandoffInfo::decode(
        R"({"version":1,"capturedAt":1714564800123.5,"originalFilename":"IMG.DNG","format":"proRAW",)"
        R"("pixelWidth":-4032,"pixelHeight":3024,"isSample":true,"extra":[1]})");
    EXPECT_EQ(info.capturedAt, 1714564800123.5);
    EXPECT_EQ(info.format, CaptureFormat::proRAW);
    EXPECT_EQ(info.pixelWidth, std::nullopt);
    EXPECT_EQ(info.pixelHeight, 3024);
    EXPECT_TRUE(info.isSample);
    EXPECT_TRUE(info.validate());
    EXPECT_EQ(RAWHandoffInfo::decode(info.encoded()), info);

    const auto plain = RAWHandoffInfo::decode(
        R"({"version":1,"capturedAt":0,"originalFilename":"a.jpg","format":"processed","isSample":false})");
    EXPECT_EQ(plain.pixelWidth, std::nullopt);
    // Absent sizes leave their keys out altogether instead of writing null.
    EXPECT_EQ(plain.encoded().find("pixel"), std::string::npos);

    // In order: a missing isSample, an unknown format, a date as text, a missing closing brace,
    // and JSON that isn't an object.
    const char* bad[] = {
        R"({"version":1,"capturedAt":0,"originalFilename":"a.jpg","format":"processed"})",
        R"({"version":1,"capturedAt":0,"originalFilename":"a.jpg","format":"jpeg","isSample":false})",
        R"({"version":1,"capturedAt":"today","originalFilename":"a.jpg","format":"processed","isSample":false})",
        R"({"version":1,"capturedAt":0,"originalFilename":"a.jpg","format":"processed","isSample":false)",
        "null",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(RAWHandoffInfo::decode(text), JsonDecodingError);
    }
}

}  // namespace
}  // namespace quorvel
