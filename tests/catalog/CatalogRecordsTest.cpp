/*
 * Checks the JSON form and the value rules of the catalog records with GoogleTest. Most tests
 * start from a small JSON photo or a filled sample, change a value, and pass the result through
 * decoding, encoding or both. Reading is tolerant of absent optional keys but strict about the
 * type and spelling of present ones, and failures must surface as the typed decoding and encoding
 * errors. The rest covers copying and equality, derived display texts, duplicate keys and raw enum
 * values. Apart from the text locale, which one test sets and sets again at its end, the tests
 * build their own data and can run in any order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "CatalogTestSupport.hpp"
#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/BeforeAfterMode.hpp"
#include "catalog/CatalogFile.hpp"
#include "catalog/LibraryViewMode.hpp"
#include "catalog/PhotoCullingState.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/text/TextLocale.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

// The first test also expects the decoded id to give back exactly these characters, letter case
// included.
const char* kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const char* kBatch = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";

// Returns a new object on each call, so a test can damage its copy without affecting the next
// case. Adding an optional key here would weaken the defaults test, which relies on rating, flag,
// keywords and the like being absent.
json minimalPhotoJson() {
    return json{{"id", kId},
                {"path", "/p/IMG_1.CR3"},
                {"isManaged", true},
                {"filename", "IMG_1.CR3"},
                {"fileSize", 123},
                {"format", "bayerRAW"},
                {"importedAt", "2025-06-01T09:30:00Z"},
                {"importBatch", kBatch},
                {"recipe", json{{"look", "natural"}, {"strength", 0}, {"exposure", 0}}}};
}

TEST(CatalogPhotoJson, MinimalPhotoTakesDefaultsAndWritesExactlyTheAlwaysKeys) {
    const CatalogPhoto p = CatalogPhoto::fromJson(minimalPhotoJson());
    EXPECT_EQ(p.id.text(), kId);
    EXPECT_EQ(p.importedAt.iso8601(), "2025-06-01T09:30:00Z");
    EXPECT_FALSE(p.captureDate);
    EXPECT_EQ(p.pixelWidth, 0);
    EXPECT_EQ(p.pixelHeight, 0);
    EXPECT_EQ(p.info, PhotoInfo{});
    EXPECT_EQ(p.rating, 0);
    EXPECT_EQ(p.flag, PhotoFlag::none);
    EXPECT_TRUE(p.keywords.empty());
    EXPECT_FALSE(p.editedAt || p.cullingScore || p.handoffModifiedAt || p.importAnalysis || p.syncSHA256 ||
                 p.syncRecipeAt || p.virtualCopyOf || p.copyName || p.sourceFingerprint);
    EXPECT_EQ(p.colorLabel, ColorLabel::none);
    EXPECT_TRUE(p.snapshots.empty());
    EXPECT_FALSE(p.isEdited());

    const json written = json::parse(p.encoded());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // The list is exact in both directions. Plain members are written even at their defaults,
    // while empty optionals such as captureDate, editedAt and copyName leave no key at all, not
    // even a null.
    EXPECT_EQ(keys, (std::vector<std::string>{"colorLabel", "fileSize", "filename", "flag", "format", "id",
                                              "importBatch", "importedAt", "info", "isManaged", "keywords",
                                              "path", "pixelHeight", "pixelWidth", "rating", "recipe",
                                              "snapshots"}));
    // Empty containers keep their JSON type: info stays an object and the two lists stay arrays,
    // none of them turning into null.
    EXPECT_EQ(written["info"], json::object());
    EXPECT_EQ(written["keywords"], json::array());
    EXPECT_EQ(written["snapshots"], json::array());
}

TEST(CatalogPhotoJson, FullPhotoRoundTripsWithUpperCaseIdsAndWholeSecondDates) {
    const CatalogPhoto p = testing::samplePhoto(7);
    const std::string text = p.encoded();
    EXPECT_EQ(CatalogPhoto::decode(text), p);
    const json written = json::parse(text);
    EXPECT_EQ(written["id"], p.id.text());
    // This is second 1'750'000'007 since 1970 in UTC, written without a fraction and with a Z
    // suffix, the one date form that the strict decoding cases below leave standing.
    EXPECT_EQ(written["importedAt"], "2025-06-15T15:06:47Z");
}

// Members kept out of line are values: a copy owns its own, and equality compares contents.
TEST(CatalogPhotoRecord, OutOfLineMembersCopyAndCompareAsValues) {
    const CatalogPhoto original = testing::samplePhoto(3);
    CatalogPhoto copy = original;
    EXPECT_EQ(copy, original);
    // The three changes cover replacing a member, writing through one in place, and clearing one.
    // If the copy shared storage with the original, the write to eyesOpen would also alter the
    // original's 0.75.
    copy.copyName = "Copy 2";
    copy.cullingScore->eyesOpen = 0.5;
    copy.sourceFingerprint.reset();
    EXPECT_EQ(*original.copyName, "Copy 1");
    EXPECT_EQ(original.cullingScore->eyesOpen, 0.75);
    EXPECT_EQ(*original.sourceFingerprint, "fp-3");
    EXPECT_NE(copy, original);

    CatalogPhoto moved = std::move(copy);
    CatalogPhoto assigned = original;
    // Assigns over a photo that still has a fingerprint, so an empty source member has to clear
    // the target's value rather than leave "fp-3" behind.
    assigned = moved;
    EXPECT_EQ(assigned, moved);
    EXPECT_FALSE(assigned.sourceFingerprint);
    EXPECT_EQ(assigned.copyName.value_or("none"), "Copy 2");
    // Goes through empty first, so the next assignment has to create the value again instead of
    // overwriting an existing one.
    assigned.syncSHA256 = std::nullopt;
    assigned.syncSHA256 = std::optional<std::string>("cd34");
    EXPECT_EQ(assigned.syncSHA256, std::string("cd34"));
    EXPECT_EQ(CatalogPhoto::decode(assigned.encoded()), assigned);

    // Against a std::optional, as a recipe's adjustments are compared and handed on.
    LookRecipe recipe;
    EXPECT_TRUE(recipe.adjustments == std::optional<LookAdjustments>());
    // Absent adjustments and present adjustments at their defaults are different values, so a
    // comparison must look at presence before contents.
    EXPECT_FALSE(recipe.adjustments == std::optional<LookAdjustments>(LookAdjustments{}));
    LookAdjustments contrasty;
    contrasty.contrast = 20;
    recipe.adjustments = contrasty;
    const std::optional<LookAdjustments> handedOn = recipe.adjustments;
    EXPECT_TRUE(recipe.adjustments == handedOn);
    // Equal recipes must hash alike, also after a trip through JSON, or a recipe read back from
    // disk would miss entries stored under the original.
    EXPECT_EQ(std::hash<LookRecipe>{}(recipe), std::hash<LookRecipe>{}(LookRecipe::decode(recipe.encoded())));
}

TEST(CatalogPhotoJson, DecodingIsStrictAboutPresentValues) {
    struct Case {
        const char* name;
        std::function<void(json&)> damage;
        bool fails;
    };
    // The cases marked false mark the limits of strictness: null counts as an absent key where a
    // default exists, a rating outside the usual range is accepted, and ids may be lower case. A
    // null id fails because id has no default to fall back on.
    const std::vector<Case> cases = {
        {"null flag is missing", [](json& j) { j["flag"] = nullptr; }, false},
        {"rating 9 kept", [](json& j) { j["rating"] = 9; }, false},
        {"lower-case id", [](json& j) { j["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"; }, false},
        {"unknown flag", [](json& j) { j["flag"] = "Pick"; }, true},
        {"unknown label", [](json& j) { j["colorLabel"] = "orange"; }, true},
        {"no recipe", [](json& j) { j.erase("recipe"); }, true},
        {"damaged recipe", [](json& j) { j["recipe"].erase("strength"); }, true},
        {"no path", [](json& j) { j.erase("path"); }, true},
        {"null id", [](json& j) { j["id"] = nullptr; }, true},
        {"malformed id", [](json& j) { j["id"] = "not-a-uuid"; }, true},
        {"malformed date", [](json& j) { j["importedAt"] = "yesterday"; }, true},
        {"date as number", [](json& j) { j["captureDate"] = 12.5; }, true},
        {"date with fraction", [](json& j) { j["importedAt"] = "2025-06-01T09:30:00.5Z"; }, true},
        {"date with offset", [](json& j) { j["editedAt"] = "2025-06-01T11:30:00+02:00"; }, true},
        {"string rating", [](json& j) { j["rating"] = "3"; }, true},
        {"fractional rating", [](json& j) { j["rating"] = 2.5; }, true},
        {"bool as number", [](json& j) { j["isManaged"] = 1; }, true},
        {"keyword not text", [](json& j) { j["keywords"] = json::array({"a", 2}); }, true},
        {"info not object", [](json& j) { j["info"] = "Canon"; }, true},
        {"score not number", [](json& j) { j["cullingScore"] = json{{"eyesOpen", "open"}}; }, true},
        {"bad snapshot", [](json& j) { j["snapshots"] = json::array({json{{"name", "x"}}}); }, true},
        {"bad copy link", [](json& j) { j["virtualCopyOf"] = "x"; }, true},
    };
    for (const Case& c : cases) {
        json j = minimalPhotoJson();
        c.damage(j);
        if (c.fails)
            EXPECT_THROW(CatalogPhoto::fromJson(j), JsonDecodingError) << c.name;
        else
            EXPECT_NO_THROW(CatalogPhoto::fromJson(j)) << c.name;
    }
    // Accepting 9 is not enough, it must also survive unchanged. PhotoCullingState differs here:
    // it clamps the same 9 to 5.
    json rated = minimalPhotoJson();
    rated["rating"] = 9;
    EXPECT_EQ(CatalogPhoto::fromJson(rated).rating, 9);
    // Text that breaks off and valid JSON of the wrong shape both end in the same exception type,
    // so callers need a single catch for damaged input.
    EXPECT_THROW(CatalogPhoto::decode("{\"id\":"), JsonDecodingError);
    EXPECT_THROW(CatalogPhoto::decode("[]"), JsonDecodingError);
}

TEST(CatalogPhotoJson, AFailureNamesTheInnermostRecordAndItsKey) {
    struct Case {
        const char* name;
        std::function<void(json&)> damage;
        // Names the record whose own decoding failed, not the photo around it: a bad eyesOpen
        // inside cullingScore is reported as PhotoCullingScore. The key is empty where the
        // expected error names none, as when info is not an object.
        const char* record;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"malformed id", [](json& j) { j["id"] = "not-a-uuid"; }, "CatalogPhoto", "id"},
        {"info not object", [](json& j) { j["info"] = "Canon"; }, "PhotoInfo", ""},
        {"score not number", [](json& j) { j["cullingScore"] = json{{"eyesOpen", "open"}}; }, "PhotoCullingScore",
         "eyesOpen"},
        {"bad snapshot", [](json& j) { j["snapshots"] = json::array({json{{"name", "x"}}}); }, "PhotoSnapshot", "id"},
        {"damaged recipe", [](json& j) { j["recipe"].erase("strength"); }, "LookRecipe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json j = minimalPhotoJson();
        c.damage(j);
        try {
            (void)CatalogPhoto::decode(j.dump());
            // Reached only when decode returns normally. Without it a case that stopped throwing
            // would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.record(), c.record);
            EXPECT_EQ(e.key(), c.key);
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test: the message must open with the record's name, and the wording after the colon
            // is left free.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("Cannot decode ") + c.record + ": ", 0), 0u) << e.what();
        }
    }
    try {
        (void)CatalogPhoto::decode("{\"id\":");
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& e) {
        // The parser gives up before any field is read, yet the error still carries the name of
        // the record that was asked for.
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::malformed);
        EXPECT_EQ(e.record(), "CatalogPhoto");
    }

    struct Poison {
        std::function<void(CatalogPhoto&)> apply;
        const char* record;
        // Relative to the named record, not to the whole photo: an infinite latitude gives
        // "/latitude" under PhotoInfo rather than "/info/latitude".
        const char* path;
    };
    const Poison poison[] = {
        {[](CatalogPhoto& p) { p.handoffModifiedAt = std::nan(""); }, "CatalogPhoto", "/handoffModifiedAt"},
        {[](CatalogPhoto& p) { p.info.latitude = std::numeric_limits<double>::infinity(); }, "PhotoInfo", "/latitude"},
        {[](CatalogPhoto& p) { p.recipe.exposure = std::nan(""); }, "LookRecipe", "/exposure"},
        {[](CatalogPhoto& p) { p.filename = "bad \xff.jpg"; }, "CatalogPhoto", ""},
    };
    for (const Poison& c : poison) {
        SCOPED_TRACE(c.record + std::string(c.path));
        // Starts from a photo that encodes without error elsewhere in these tests, so the injected
        // value is the sole cause of the failure. The byte 0xff in the file name can't occur in
        // valid UTF-8, and that error has an empty path.
        CatalogPhoto p = testing::samplePhoto(2);
        c.apply(p);
        try {
            (void)p.encoded();
            ADD_FAILURE() << "encoded";
        } catch (const JsonEncodingError& e) {
            EXPECT_EQ(e.record(), c.record);
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(CatalogPhotoJson, FractionOfASecondIsDroppedOnWrite) {
    CatalogPhoto p = testing::samplePhoto(1);
    // The fraction is above one half on purpose: rounding would give 1'750'000'001, while dropping
    // it gives 1'750'000'000.
    p.importedAt = Date::fromSecondsSince1970(1'750'000'000.75);
    const CatalogPhoto back = CatalogPhoto::decode(p.encoded());
    EXPECT_EQ(back.importedAt, Date::fromSecondsSince1970(1'750'000'000));
    // A photo holding a fractional time therefore does not equal its own reloaded form. Code that
    // compares memory with disk has to work with whole seconds.
    EXPECT_NE(back, p);
}

TEST(CatalogPhotoJson, NonFiniteNumbersAreRefusedByTheEncoder) {
    // JSON has no notation for NaN or infinity, so the encoder must throw instead of writing
    // something else in their place. The last entry changes the first snapshot and so needs a
    // sample photo that has at least one.
    const std::vector<std::function<void(CatalogPhoto&)>> poison = {
        [](CatalogPhoto& p) { p.handoffModifiedAt = std::nan(""); },
        [](CatalogPhoto& p) { p.info.latitude = std::numeric_limits<double>::infinity(); },
        [](CatalogPhoto& p) { p.cullingScore = PhotoCullingScore{.sharpness = std::nan("")}; },
        [](CatalogPhoto& p) { p.recipe.exposure = std::numeric_limits<double>::infinity(); },
        [](CatalogPhoto& p) { p.snapshots.front().recipe.strength = std::nan(""); },
    };
    for (std::size_t i = 0; i < poison.size(); ++i) {
        CatalogPhoto p = testing::samplePhoto(2);
        poison[i](p);
        EXPECT_THROW(p.encoded(), JsonEncodingError) << i;
    }
}

TEST(CatalogRecords, EditedMeansRecipeDiffersFromTheUneditedOne) {
    const LookRecipe& unedited = uneditedLookRecipe();
    EXPECT_EQ(unedited.look, PhotoLook::natural);
    EXPECT_EQ(unedited.strength, 0);
    EXPECT_EQ(unedited.version, 3);
    EXPECT_FALSE(isEditedRecipe(unedited));
    LookRecipe r = unedited;
    // The comparison has no tolerance, so even a change of 1e-12 counts as an edit. Negative zero
    // does not, because -0.0 equals 0.0 as a number; comparing the raw bytes would get this wrong.
    r.exposure = 1e-12;
    EXPECT_TRUE(isEditedRecipe(r));
    r.exposure = -0.0;
    EXPECT_FALSE(isEditedRecipe(r));
}

TEST(CatalogRecords, DuplicateKeyIsLowerCaseNameHashSize) {
    CatalogPhoto a = testing::samplePhoto(1);
    a.filename = "IMG_1.CR3";
    a.fileSize = 4096;
    EXPECT_EQ(a.duplicateKey(), "img_1.cr3#4096");
    // Lower-casing has to reach beyond ASCII: a bytewise conversion would leave the accented
    // letters as they are.
    EXPECT_EQ(duplicateKey("ÉTÉ.JPG", 5), "été.jpg#5");
    // Sizes at both ends of the range, and a name of many bytes beside a short one.
    EXPECT_EQ(duplicateKey("", 0), "#0");
    EXPECT_EQ(duplicateKey("A", -1), "a#-1");
    // The smallest 64-bit value has no positive counterpart, so formatting that negates the number
    // first would overflow.
    EXPECT_EQ(duplicateKey("B", std::numeric_limits<std::int64_t>::min()), "b#-9223372036854775808");
    EXPECT_EQ(duplicateKey(std::string(40, 'Z'), std::numeric_limits<std::int64_t>::max()),
              std::string(40, 'z') + "#9223372036854775807");
}

TEST(PhotoInfoText, DisplayTexts) {
    // The locale is set outside any object that would restore it, hence the second call at the
    // end. EXPECT checks let the test run on after a failure, whereas a failed ASSERT would return
    // early and skip that call.
    setTextLocale("en_US");
    using I = PhotoInfo;
    struct CameraCase {
        I info;
        std::optional<std::string> camera;
    };
    // The make is put in front unless the model already begins with its first word: "NIKON
    // CORPORATION" and "NIKON Z 6" give "NIKON Z 6", while "SONY" and "ILCE-7M3" are joined. An
    // empty make counts as absent, and a make without a model stands alone.
    for (const auto& c : std::vector<CameraCase>{
             {I{.make = "NIKON CORPORATION", .model = "NIKON Z 6"}, "NIKON Z 6"},
             {I{.make = "Canon", .model = "Canon EOS R5"}, "Canon EOS R5"},
             {I{.make = "SONY", .model = "ILCE-7M3"}, "SONY ILCE-7M3"},
             {I{.make = "", .model = "X100V"}, "X100V"},
             {I{.make = "FUJIFILM"}, "FUJIFILM"},
             {I{}, std::nullopt},
         })
        EXPECT_EQ(c.info.camera(), c.camera) << c.info.make.value_or("-");

    struct ShutterCase {
        double t;
        std::optional<std::string> text;
    };
    // Short times become a rounded reciprocal: 1 / 0.004 is 250, and 1 / 0.4 is 2.5, which rounds
    // up to "1/3". From 0.5 on the cases show seconds, and zero or negative times give no text.
    for (const auto& c : std::vector<ShutterCase>{
             {0.004, "1/250"}, {0.4, "1/3"}, {0.5, "0.5s"}, {2, "2s"}, {2.5, "2.5s"}, {0, std::nullopt},
             {-1, std::nullopt}})
        EXPECT_EQ(I{.exposureTime = c.t}.shutterText(), c.text) << c.t;

    // The order is focal length, aperture, shutter and ISO, joined by two spaces, with absent
    // parts leaving no gap. 23.6 rounds to 24, and a whole aperture has no decimals.
    EXPECT_EQ((I{.iso = 160, .exposureTime = 0.004, .fNumber = 2, .focalLength = 23.6}.exposureSummary()),
              "24mm  f/2  1/250  ISO 160");
    EXPECT_EQ((I{.fNumber = 1.8}.exposureSummary()), "f/1.8");
    EXPECT_EQ((I{.iso = 0}.exposureSummary()), "ISO 0");
    EXPECT_EQ(I{}.exposureSummary(), "");

    EXPECT_EQ((I{.focalLength = 26, .focalLength35 = 24}.focalLengthText()), "26mm (24mm eq.)");
    EXPECT_EQ((I{.focalLength35 = 50}.focalLengthText()), "50mm eq.");
    // A focal length of zero is treated as unknown, for the real length and the 35 mm equivalent
    // alike. An ISO of zero, in contrast, is still printed in the summary above.
    EXPECT_EQ((I{.focalLength = 0}.focalLengthText()), std::nullopt);
    EXPECT_EQ((I{.focalLength = 35, .focalLength35 = 0}.focalLengthText()), "35mm");

    EXPECT_EQ((I{.latitude = 48.85661, .longitude = 2.35222}.locationText()), "48.8566° N, 2.3522° E");
    EXPECT_EQ((I{.latitude = -33.8688, .longitude = 151.2093}.locationText()), "33.8688° S, 151.2093° E");
    // The hemisphere letter carries the sign and the number is printed without it. Negative zero
    // is not less than zero, so it reads as north and must not show a minus.
    EXPECT_EQ((I{.latitude = -0.0, .longitude = -1}.locationText()), "0.0000° N, 1.0000° W");
    EXPECT_EQ((I{.latitude = 1}.locationText()), std::nullopt);

    // The value is log2(N² / t) at ISO 100: 64 × 250 = 16000, and log2 of that is about 13.966.
    EXPECT_NEAR(*(I{.iso = 100, .exposureTime = 1.0 / 250, .fNumber = 8}.sceneEV100()), 13.966, 1e-3);
    // With no aperture given, the expected value matches f/2.8: 7.84 × 60 = 470.4, and log2 of
    // that is about 8.878. An ISO of zero gives no result at all.
    EXPECT_NEAR(*(I{.iso = 100, .exposureTime = 1.0 / 60}.sceneEV100()), 8.878, 1e-3);
    EXPECT_EQ((I{.iso = 0, .exposureTime = 1.0 / 60}.sceneEV100()), std::nullopt);
    setTextLocale("");
}

TEST(CullingRecords, ScoresAndStates) {
    const PhotoCullingScore empty = PhotoCullingScore::fromJson(json::object());
    EXPECT_EQ(empty, PhotoCullingScore{});
    EXPECT_EQ(empty.toJson().dump(), "{}");
    // An absent sharpness and a sharpness of 0 are different: the first means not measured, the
    // second is a score.
    EXPECT_NE((PhotoCullingScore{.eyesOpen = 0.5}), (PhotoCullingScore{.eyesOpen = 0.5, .sharpness = 0}));
    // Equality follows floating-point rules, where NaN differs from itself, so two scores with the
    // same NaN field are unequal. Code waiting for such a score to stop changing would wait
    // forever.
    EXPECT_NE((PhotoCullingScore{.eyesOpen = std::nan("")}), (PhotoCullingScore{.eyesOpen = std::nan("")}));

    EXPECT_EQ(PhotoCullingState::fromJson(json::object()), PhotoCullingState{});
    // Out-of-range ratings are pulled to the nearest end of 0 to 5, but a fractional rating or an
    // unknown flag is still an error.
    EXPECT_EQ(PhotoCullingState::fromJson(json{{"rating", 9}}).rating, 5);
    EXPECT_EQ(PhotoCullingState::fromJson(json{{"rating", -2}}).rating, 0);
    EXPECT_THROW(PhotoCullingState::fromJson(json{{"flag", "Pick"}}), JsonDecodingError);
    EXPECT_THROW(PhotoCullingState::fromJson(json{{"rating", 2.5}}), JsonDecodingError);
    EXPECT_EQ((PhotoCullingState{.flag = PhotoFlag::pick, .rating = 3}.toJson().dump()),
              R"({"flag":"pick","rating":3})");
}

TEST(CatalogRecords, CollectionsFiltersAndCatalogFile) {
    EXPECT_EQ(LibraryFilter::fromJson(json::object()), LibraryFilter{});
    EXPECT_THROW(LibraryFilter::fromJson(json{{"rawOnly", "yes"}}), JsonDecodingError);
    const json smart{{"id", kId}, {"name", "Picks"}, {"symbol", "star"}};
    // The id, name and symbol alone don't make a smart collection, even though an empty object is
    // accepted for the filter itself.
    EXPECT_THROW(SmartCollection::fromJson(smart), JsonDecodingError);

    const json collection{{"id", kId}, {"name", "Trip"}, {"photoIDs", json::array({kBatch})},
                          {"createdAt", "2025-06-01T09:30:00Z"}};
    EXPECT_FALSE(PhotoCollection::fromJson(collection).tripDescription);
    json badMember = collection;
    // One malformed member id fails the whole collection; it is not dropped from the list.
    badMember["photoIDs"] = json::array({"nope"});
    EXPECT_THROW(PhotoCollection::fromJson(badMember), JsonDecodingError);

    const CatalogFile onlyVersion = CatalogFile::fromJson(json{{"version", 1}});
    // A file with just version 1 equals a default-built one, so the other parts may be absent. The
    // version itself is required, and 2 is read as it stands rather than refused here.
    EXPECT_EQ(onlyVersion, CatalogFile{});
    EXPECT_EQ(CatalogFile::fromJson(json{{"version", 2}}).version, 2);
    EXPECT_THROW(CatalogFile::fromJson(json{{"photos", json::array()}}), JsonDecodingError);

    const CatalogFile file = testing::sampleCatalog(3);
    EXPECT_EQ(CatalogFile::decode(file.encoded()), file);
    EXPECT_EQ(SmartCollection{}.symbol, "sparkle.magnifyingglass");
}

TEST(CatalogEnums, RawValuesAreExactAndOrdered) {
    EXPECT_EQ(colorLabelFromRaw("red"), ColorLabel::red);
    // Raw names match by exact case, and an unknown one gives an empty result instead of an
    // exception. The JSON decoders are what turn such a name into an error.
    EXPECT_EQ(colorLabelFromRaw("Red"), std::nullopt);
    EXPECT_EQ(photoFlagFromRaw("reject"), PhotoFlag::reject);
    EXPECT_EQ(beforeAfterModeFromRaw("sideBySide"), BeforeAfterMode::sideBySide);
    EXPECT_EQ(activeEditCanvasToolFromRaw("heal"), ActiveEditCanvasTool::heal);
    std::string order;
    for (LibraryViewMode m : allLibraryViewModes()) order += std::string(rawValue(m)) + " ";
    EXPECT_EQ(order, "grid loupe compare survey ");
    // ASSERT stops the test here when the count is wrong, so back() is not called on an empty
    // list.
    ASSERT_EQ(allColorLabels().size(), 6u);
    EXPECT_EQ(allColorLabels().back(), ColorLabel::purple);
}

}  // namespace
}  // namespace quorvel
