// The load's fast photo reader against the strict one (CatalogPhoto::decode): the same photo
// for every payload, and for damaged ones the same error naming the same record and key.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "CatalogTestSupport.hpp"
#include "catalog/detail/PhotoPayloadReader.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

using catalog::detail::PhotoPayloadReader;

// Either the photo a reading gave or the parts of the error it threw. On success the error members
// keep their defaults, so `kind` says nothing unless `photo` is empty.
struct Outcome {
    std::optional<CatalogPhoto> photo;
    std::string error;
    JsonDecodingError::Kind kind = JsonDecodingError::Kind::malformed;
    std::string key;
    std::string record;
};

// Turns a JsonDecodingError into plain values, so that two readings can be compared whether they
// succeed or throw. No other exception is caught: one would leave the helper and fail the running
// test instead of counting as an outcome.
template <class Read>
Outcome outcomeOf(Read read) {
    try {
        return Outcome{.photo = read()};
    } catch (const JsonDecodingError& e) {
        return Outcome{.photo = std::nullopt, .error = e.what(), .kind = e.kind(), .key = e.key(), .record = e.record()};
    }
}

// Takes the strict reader's outcome as the expected one, so a caller hands over a payload without
// saying what it should give.
void expectSameReading(PhotoPayloadReader& reader, const std::string& payload) {
    const Outcome strict = outcomeOf([&] { return CatalogPhoto::decode(payload); });
    const Outcome fast = outcomeOf([&] { return reader.read(payload); });
    // Must stop here on a mismatch: the code below dereferences both photos after testing only the
    // strict one. ASSERT_EQ returns from this helper alone, so a caller's loop goes on to its next
    // payload.
    ASSERT_EQ(fast.photo.has_value(), strict.photo.has_value()) << fast.error << " | " << strict.error;
    if (strict.photo) {
        EXPECT_EQ(*fast.photo, *strict.photo);
        // Byte for byte when written again (catches a sign of zero or a number's kind).
        EXPECT_EQ(fast.photo->encoded(), strict.photo->encoded());
    } else {
        EXPECT_EQ(fast.error, strict.error);
        EXPECT_EQ(fast.kind, strict.kind);
        EXPECT_EQ(fast.key, strict.key);
        EXPECT_EQ(fast.record, strict.record);
    }
}

// `members` appended as the last members of `payload`, so they win over equal keys before.
std::string withMembers(const std::string& payload, const std::string& members) {
    // Drops the last character, which must be the closing brace, and writes a comma without
    // looking: `payload` needs at least one member already and nothing after its brace. For
    // example {"a":1} with "b":2 gives {"a":1,"b":2}.
    return payload.substr(0, payload.size() - 1) + "," + members + "}";
}

// Empty arrays inside one another: nested(3) is [[[]]]. As a member's value it sits inside the
// photo's own object, so the whole text is one level deeper than `levels`.
std::string nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

CatalogPhoto minimalPhoto() {
    CatalogPhoto p;
    p.path = "/p/IMG_1.CR3";
    p.filename = "IMG_1.CR3";
    p.importedAt = Date::fromSecondsSince1970(1'750'000'000);
    // Random on each call, so two photos from here differ; a test has to keep one photo, or its
    // encoded text, and compare against that.
    p.importBatch = Uuid::random();
    return p;
}

CatalogPhoto editedPhoto() {
    CatalogPhoto p = testing::samplePhoto(4);
    LookAdjustments contrasty;
    contrasty.contrast = 20;
    p.recipe.adjustments = contrasty;
    p.recipe.crop = CropBox{.x = 0.1, .y = 0.1, .width = 0.5, .height = 0.5};
    p.recipe.healSpots = {HealSpot{.centerX = 0.5, .centerY = 0.5, .radius = 0.02}};
    p.recipe.aperture = 2.0;
    p.importAnalysis = SmartImportResult{};
    return p;
}

TEST(PhotoPayloadReader, ReadsWrittenPhotosItselfAndAsTheStrictReader) {
    PhotoPayloadReader reader;
    const std::vector<std::pair<const char*, CatalogPhoto>> photos = {
        {"minimal", minimalPhoto()},
        {"every member", testing::samplePhoto(7)},
        {"edited recipe, crop, heal spots, analysis", editedPhoto()},
    };
    for (const auto& [name, photo] : photos) {
        SCOPED_TRACE(name);
        const std::string payload = photo.encoded();
        // Called directly rather than through read(), whose result alone would not show which way
        // produced it. An empty optional means the fast path gave up on the payload.
        const std::optional<CatalogPhoto> fast = reader.readFast(payload);
        ASSERT_TRUE(fast.has_value()) << "the fast reader handed a written photo over";
        EXPECT_EQ(*fast, photo);
        expectSameReading(reader, payload);
    }
}

// The load reads each payload over a record standing in the list: whatever that record held
// before must not survive into the photo read, on the fast path or the strict one.
TEST(PhotoPayloadReader, ReadingOverARecordLeavesNothingOfWhatItHeld) {
    PhotoPayloadReader reader;
    // Fills members that the minimal photo does not set, so that one left standing by a reading
    // shows up as a difference.
    CatalogPhoto full = editedPhoto();
    full.keywords = {"old", "words"};
    full.snapshots = testing::samplePhoto(7).snapshots;
    full.cullingScore = testing::samplePhoto(7).cullingScore;
    full.syncSHA256 = "ab";
    full.virtualCopyOf = Uuid::random();
    full.copyName = "copy";
    full.sourceFingerprint = "fp";
    full.handoffModifiedAt = 5.0;
    full.syncRecipeAt = 6.0;
    full.flag = PhotoFlag::reject;
    full.colorLabel = ColorLabel::red;
    const std::string minimal = minimalPhoto().encoded();
    struct Case {
        const char* name;
        std::string payload;
    };
    // The first two payloads set little, so leftovers would stand out; the last brings values of
    // its own, which must replace the old ones, lists included, rather than add to them.
    for (const Case& c : {Case{"fast reading", minimal},
                          Case{"strict reading", withMembers(minimal, "\"fileSize\":1000.0")},
                          Case{"every member", testing::samplePhoto(7).encoded()}}) {
        SCOPED_TRACE(c.name);
        // A fresh copy each time, so every payload meets the filled record and not the result of
        // the one before.
        CatalogPhoto slot = full;
        reader.readInto(c.payload, slot);
        EXPECT_EQ(slot, CatalogPhoto::decode(c.payload));
    }
    CatalogPhoto slot = full;
    // An id that is a number must throw through readInto as well. What the slot holds afterwards
    // is not checked here.
    EXPECT_THROW(reader.readInto("{\"id\":5}", slot), JsonDecodingError);
}

TEST(PhotoPayloadReader, AgreesWithTheStrictReaderOnOddAndDamagedPayloads) {
    // One reader serves the whole table, so a good payload after a damaged one also checks that
    // the failed reading left nothing behind.
    PhotoPayloadReader reader;
    const std::string base = testing::samplePhoto(3).encoded();
    nlohmann::json noRecipe = nlohmann::json::parse(minimalPhoto().encoded());
    // withMembers can only add, so a missing member has to be erased from the parsed document,
    // which is then written out again.
    noRecipe.erase("recipe");
    const std::string withoutRecipe = noRecipe.dump();
    struct Case {
        const char* name;
        // A std::string and not a C string, because one payload ends in a NUL byte that belongs to
        // it.
        std::string payload;
    };
    // Members added by withMembers override those in `base`, and the rest stays readable. Several
    // numbers sit just past a type's range: 18446744073709551615 is the largest uint64 and too big
    // for int64, -9223372036854775809 is one below the smallest int64, and 4294967296 is 2^32,
    // which would become 0 if cut to 32 bits. The raw strings keep their backslashes, so the JSON
    // reader sees the escapes. Counting the enclosing object, nested(63) makes 64 levels and
    // nested(64) makes 65.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "{\"id\":"},
        {"an array", "[]"},
        {"null", "null"},
        {"trailing garbage", base + "x"},
        {"trailing NUL", base + std::string(1, '\0')},
        {"byte-order mark", "\xEF\xBB\xBF" + base},
        {"missing id", "{\"path\":\"a\"}"},
        {"null id", withMembers(base, "\"id\":null")},
        {"lower-case id", withMembers(base, "\"id\":\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"")},
        {"bad id", withMembers(base, "\"id\":\"nope\"")},
        {"id a number", withMembers(base, "\"id\":5")},
        {"isManaged a number", withMembers(base, "\"isManaged\":1")},
        {"fileSize integral float", withMembers(base, "\"fileSize\":1000.0")},
        {"fileSize fraction", withMembers(base, "\"fileSize\":1000.5")},
        {"fileSize beyond int64", withMembers(base, "\"fileSize\":18446744073709551615")},
        {"fileSize beyond uint64", withMembers(base, "\"fileSize\":1844674407370955161500")},
        {"fileSize negative beyond int64", withMembers(base, "\"fileSize\":-9223372036854775809")},
        {"fileSize minus zero", withMembers(base, "\"fileSize\":-0")},
        {"pixelWidth beyond int", withMembers(base, "\"pixelWidth\":4294967296")},
        {"pixelWidth null", withMembers(base, "\"pixelWidth\":null")},
        {"unknown format", withMembers(base, "\"format\":\"tiff\"")},
        {"date with fraction", withMembers(base, "\"importedAt\":\"2025-06-01T09:30:00.5Z\"")},
        {"date impossible", withMembers(base, "\"captureDate\":\"2025-13-01T09:30:00Z\"")},
        {"rating a text", withMembers(base, "\"rating\":\"5\"")},
        {"rating 9 kept", withMembers(base, "\"rating\":9")},
        {"rating 3.0", withMembers(base, "\"rating\":3.0")},
        {"duplicate rating, last wins", withMembers(base, "\"rating\":1,\"rating\":2")},
        {"damaged rating then a good one", withMembers(base, "\"rating\":\"x\",\"rating\":2")},
        {"rating then null", withMembers(base, "\"rating\":2,\"rating\":null")},
        {"flag null", withMembers(base, "\"flag\":null")},
        {"flag unknown", withMembers(base, "\"flag\":\"maybe\"")},
        {"keywords not a list", withMembers(base, "\"keywords\":\"a\"")},
        {"keyword a number", withMembers(base, "\"keywords\":[\"a\",1]")},
        {"keyword escapes", withMembers(base, R"("keywords":["caf\u00e9","\ud83d\ude00","tab\there"])")},
        {"lone surrogate", withMembers(base, R"("copyName":"\udc00")")},
        {"invalid UTF-8", withMembers(base, "\"copyName\":\"\xC3\x28\"")},
        {"handoff minus zero", withMembers(base, "\"handoffModifiedAt\":-0")},
        {"handoff minus zero float", withMembers(base, "\"handoffModifiedAt\":-0.0")},
        {"handoff huge", withMembers(base, "\"handoffModifiedAt\":1e400")},
        {"handoff tiny", withMembers(base, "\"handoffModifiedAt\":1e-400")},
        {"handoff a text", withMembers(base, "\"handoffModifiedAt\":\"1\"")},
        {"info not an object", withMembers(base, "\"info\":[]")},
        {"info null", withMembers(base, "\"info\":null")},
        {"info iso a text", withMembers(base, "\"info\":{\"iso\":\"100\"}")},
        {"info integral fNumber", withMembers(base, "\"info\":{\"fNumber\":4,\"iso\":100}")},
        {"recipe missing", withoutRecipe},
        {"recipe null", withMembers(base, "\"recipe\":null")},
        {"recipe unknown look", withMembers(base, R"("recipe":{"look":"sepia","strength":0,"exposure":0})")},
        {"recipe no strength", withMembers(base, R"("recipe":{"look":"natural","exposure":0})")},
        {"recipe strength a text", withMembers(base, R"("recipe":{"look":"natural","strength":"1","exposure":0})")},
        {"recipe legacy version", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"version":2})")},
        {"recipe version 2.0", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"version":2.0})")},
        {"recipe future version", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"version":9})")},
        {"recipe null gel", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"gel":null})")},
        {"recipe damaged adjustments dropped",
         withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"adjustments":[]})")},
        {"recipe damaged heal spot", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"healSpots":[1]})")},
        {"recipe heal spots not a list", withMembers(base, R"("recipe":{"look":"natural","strength":0,"exposure":0,"healSpots":{}})")},
        {"culling score damaged", withMembers(base, "\"cullingScore\":{\"eyesOpen\":\"x\"}")},
        {"culling score not an object", withMembers(base, "\"cullingScore\":7")},
        {"analysis damaged", withMembers(base, "\"importAnalysis\":[]")},
        {"snapshots not a list", withMembers(base, "\"snapshots\":{}")},
        {"snapshot damaged", withMembers(base, "\"snapshots\":[{\"name\":\"x\"}]")},
        {"unknown member", withMembers(base, "\"future\":{\"a\":[1,2,{\"b\":null}]}")},
        {"unknown member nested to the limit", withMembers(base, "\"deep\":" + nested(63))},
        {"unknown member nested past the limit", withMembers(base, "\"deep\":" + nested(64))},
        {"keywords nested past the limit", withMembers(base, "\"keywords\":" + nested(70))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only agreement is checked. A name such as "rating 9 kept" is not verified by itself: the
        // case passes as long as both readers do the same, so a change to the strict reader's
        // rules must be made in the fast one too.
        expectSameReading(reader, c.payload);
    }
}

}  // namespace
}  // namespace quorvel
