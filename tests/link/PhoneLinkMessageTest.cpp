// The link's messages on the wire: exact JSON out, tolerant-where-allowed and strict-where-typed
// JSON in, and the error sentences the phone shows.
#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkMessage.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using Kind = PhoneLinkMessage::Kind;

// The literal is dereferenced without a check, so it must stay a well-formed UUID. The expected
// JSON below repeats it in upper case, while some inputs use lower or mixed case to reach the same
// value.
const Uuid kPhotoID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const std::string kDigest = "5420b23d4fac850c1a38533d9427e301c0d1c398712bf0bac05a0d99163cd42a";

// A put with a value in both optional members that the tests later drop, pixelWidth and lens, so
// resetting them or sending null makes a real difference. pixelHeight is left unset on purpose:
// the null test adds it as null and expects the result to equal a photo that never had it. Setting
// it here would break that comparison.
PhoneLinkPhoto samplePhoto() {
    PhoneLinkPhoto photo;
    photo.item = PhoneLinkItem{kPhotoID, kDigest, 1'048'577};
    // A quarter and a half are exact in binary, and a number of this size leaves a double 12 bits
    // for the fraction, so the decimal text searched for in the date test is the exact value and
    // not a rounding.
    photo.capturedAt = 1699999999999.25;
    photo.format = CaptureFormat::proRAW;
    photo.fileExtension = "DNG";
    photo.pixelWidth = 8064;
    photo.lens = "Main 24 mm";
    photo.edit.recipe.look = PhotoLook::honey;
    photo.edit.recipe.exposure = 0.5;
    photo.edit.modifiedAt = 1700000000123.5;
    photo.edit.sourceDeviceName = "Test Phone";
    return photo;
}

// The JSON of a valid put, to be damaged one member at a time.
nlohmann::json putJson() { return nlohmann::json::parse(PhoneLinkMessage::put(samplePhoto()).encoded()); }

// Gives the kind of the error that decoding throws. Only PhoneLinkError is caught: an exception of
// another type, such as one from the JSON library, escapes and fails the test, so callers also
// learn that decode translates its errors.
PhoneLinkError::Kind decodeFailure(const std::string& text) {
    try {
        PhoneLinkMessage::decode(text);
    } catch (const PhoneLinkError& e) {
        return e.kind();
    }
    // A fatal assertion can't be used in a function that returns a value, so this records the
    // failure and goes on. The kind returned next is not protocolViolation, so the caller's
    // comparison fails as well.
    ADD_FAILURE() << "decoded";
    return PhoneLinkError::Kind::noMac;
}

// Each row is checked in both directions: the message must encode to exactly this text, and the
// text must decode to an equal message. The comparison is between strings, so member order and
// spacing count: kind comes first, and an absent field leaves no key behind, not even a null.
TEST(PhoneLinkMessageTest, EncodesOnlyKindAndPresentFieldsInUpperCaseUuids) {
    const struct {
        const char* label;
        PhoneLinkMessage message;
        std::string json;
    } cases[] = {
        {"ok", PhoneLinkMessage::ok(), R"({"kind":"ok"})"},
        {"bye", PhoneLinkMessage::bye(), R"({"kind":"bye"})"},
        {"welcome", PhoneLinkMessage::welcome("Studio", "4F1C2B3A-0000-4000-8000-00000000AB12"),
         R"({"kind":"welcome","version":1,"deviceName":"Studio","deviceID":"4F1C2B3A-0000-4000-8000-00000000AB12"})"},
        {"haveReply", PhoneLinkMessage::haveReply({*Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")}),
         R"({"kind":"haveReply","ids":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"]})"},
        {"empty verified", PhoneLinkMessage::verified({}), R"({"kind":"verified","ids":[]})"},
        {"have", PhoneLinkMessage::have({PhoneLinkItem{kPhotoID, "ab", 12}}),
         R"({"kind":"have","items":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sha256":"ab","byteCount":12}]})"},
        {"stored", PhoneLinkMessage::stored(kPhotoID, "ab"),
         R"({"kind":"stored","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sha256":"ab"})"},
        {"failure answering a put", PhoneLinkMessage::failure("Disk full.", kPhotoID),
         R"({"kind":"failure","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","message":"Disk full."})"},
        {"failure", PhoneLinkMessage::failure("No."), R"({"kind":"failure","message":"No."})"},
        {"text with a slash and non-ASCII", PhoneLinkMessage::hello("Zoë's / phone"),
         R"({"kind":"hello","version":1,"deviceName":"Zoë's / phone"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.message.encoded(), c.json);
        EXPECT_EQ(PhoneLinkMessage::decode(c.json), c.message);
    }
}

// Covers what decoding forgives: unknown keys at several depths, null for an optional member,
// UUIDs in whatever case, and a whole number written as 1.0. The counterpart 1.5 is refused in the
// violation test.
TEST(PhoneLinkMessageTest, DecodesExtraKeysNullsAndAnyCaseUuids) {
    PhoneLinkMessage helloWithoutName = PhoneLinkMessage::hello("");
    // An empty name and an absent name are different values, so the name has to be reset to
    // describe what a null deviceName decodes to.
    helloWithoutName.deviceName.reset();
    PhoneLinkMessage putWithoutOptionals = PhoneLinkMessage::put(samplePhoto());
    putWithoutOptionals.photo->pixelWidth.reset();
    putWithoutOptionals.photo->lens.reset();

    // Two of the nulls replace values the sample has and two stand where it has none. Both must
    // decode as absent, and the unknown note inside the item must vanish, so the result equals the
    // sample with just pixelWidth and lens reset.
    nlohmann::json putWithNulls = putJson();
    putWithNulls["photo"]["pixelWidth"] = nullptr;
    putWithNulls["photo"]["lens"] = nullptr;
    putWithNulls["photo"]["pixelHeight"] = nullptr;
    putWithNulls["photo"]["item"]["note"] = "ignored";
    putWithNulls["id"] = nullptr;

    const struct {
        const char* label;
        std::string json;
        PhoneLinkMessage expected;
    } cases[] = {
        {"extra keys ignored", R"({"extra":{"deep":[1,[2]]},"kind":"hello","deviceName":"P","version":1,"z":null})",
         PhoneLinkMessage::hello("P")},
        {"optional null is absent", R"({"kind":"hello","version":1,"deviceName":null})", helloWithoutName},
        {"lower-case id", R"({"kind":"stored","id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","sha256":"ab"})",
         PhoneLinkMessage::stored(kPhotoID, "ab")},
        {"mixed-case ids", R"({"kind":"verified","ids":["e621E1F8-c36c-495A-93fc-0C247A3E6E5F"]})",
         PhoneLinkMessage::verified({kPhotoID})},
        {"integral float as integer", R"({"kind":"hello","version":1.0,"deviceName":"P"})", PhoneLinkMessage::hello("P")},
        {"failure without message", R"({"kind":"failure"})", [] {
             // Same idea as for the name: the factory takes a text, so the message is reset
             // afterwards to get a failure that carries none.
             PhoneLinkMessage m = PhoneLinkMessage::failure("");
             m.message.reset();
             return m;
         }()},
        {"put with null optionals", putWithNulls.dump(), putWithoutOptionals},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PhoneLinkMessage::decode(c.json), c.expected);
    }
}

// Dates travel as JSON numbers, and a change in the last digit would make two copies of the same
// edit look different. The test therefore follows them through text, back to doubles and to text
// again.
TEST(PhoneLinkMessageTest, DatesRoundTripBitIdentical) {
    const PhoneLinkMessage put = PhoneLinkMessage::put(samplePhoto());
    const std::string text = put.encoded();
    // Looks at the text itself, so a switch to exponent form or fewer digits is noticed even if
    // the value would still read back.
    EXPECT_NE(text.find("\"modifiedAt\":1700000000123.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"capturedAt\":1699999999999.25"), std::string::npos) << text;

    const PhoneLinkMessage back = PhoneLinkMessage::decode(text);
    EXPECT_EQ(back, put);
    // Compares the bits of the two doubles with the literals directly, so the result doesn't
    // depend on how the message type defines equality.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.photo->edit.modifiedAt), std::bit_cast<std::uint64_t>(1700000000123.5));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.photo->capturedAt), std::bit_cast<std::uint64_t>(1699999999999.25));
    // Encoding what was decoded must give the same text, so passing a message on repeatedly
    // doesn't change it.
    EXPECT_EQ(back.encoded(), text);
}

// Whatever is wrong, from broken bytes to a wrongly typed member, must surface as the one kind
// protocolViolation. The helpers start from a valid put and change one member, so a refusal can be
// put down to that member.
TEST(PhoneLinkMessageTest, AnythingButAMessageIsAProtocolViolation) {
    // Removes a member of the photo object itself. Members nested deeper, in item or edit, are out
    // of its reach, which is why two rows below build their JSON on their own.
    auto without = [](const char* key) {
        nlohmann::json j = putJson();
        j["photo"].erase(key);
        return j.dump();
    };
    // Replaces a photo member by a value of the wrong type or range; the key stays, unlike in the
    // helper above.
    auto withPhoto = [](const char* key, nlohmann::json value) {
        nlohmann::json j = putJson();
        j["photo"][key] = std::move(value);
        return j.dump();
    };
    auto withItem = [](const char* key, nlohmann::json value) {
        nlohmann::json j = putJson();
        j["photo"]["item"][key] = std::move(value);
        return j.dump();
    };
    // 1,048,576 brackets, enough to exhaust the stack of a parser that recurses without a limit.
    // Decoding must refuse them with an ordinary error.
    const std::size_t mebibyte = std::size_t{1} << 20;

    // Some rows sit just past a limit. 18446744073709551616 is 2^64, one more than an unsigned
    // 64-bit integer holds. The nested row has 100 arrays inside the message object under a key
    // that would otherwise be ignored, so the depth limit applies to ignored content too, while
    // the four levels in the tolerant test pass.
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "kind: ok"},
        {"truncated", R"({"kind":"ok")"},
        {"trailing text", R"({"kind":"ok"} {})"},
        {"one megabyte of [", std::string(mebibyte, '[')},
        {"one-megabyte-deep nested array", std::string(mebibyte, '[') + std::string(mebibyte, ']')},
        {"deep nesting inside a message", R"({"kind":"ok","x":)" + std::string(100, '[') + std::string(100, ']') + "}"},
        {"invalid UTF-8 in a string", "{\"kind\":\"hello\",\"deviceName\":\"\xff\xfe\"}"},
        {"overlong UTF-8", "{\"kind\":\"hello\",\"deviceName\":\"\xc0\xaf\"}"},
        {"UTF-8 cut short", "{\"kind\":\"hello\",\"deviceName\":\"\xe2\x80\"}"},
        {"lone surrogate escape", R"({"kind":"hello","deviceName":"\ud800"})"},
        {"top level array", R"([{"kind":"ok"}])"},
        {"top level null", "null"},
        {"kind missing", R"({"version":1})"},
        {"kind null", R"({"kind":null})"},
        {"kind unknown", R"({"kind":"shout"})"},
        {"kind in another case", R"({"kind":"OK"})"},
        {"kind a number", R"({"kind":7})"},
        {"version as text", R"({"kind":"hello","version":"1"})"},
        {"version with a fraction", R"({"kind":"hello","version":1.5})"},
        {"version beyond 64 bits", R"({"kind":"hello","version":18446744073709551616})"},
        {"ids not a list", R"({"kind":"verified","ids":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"},
        {"id not a UUID", R"({"kind":"stored","id":"E621E1F8C36C495A93FC0C247A3E6E5F","sha256":"ab"})"},
        {"ids holding a number", R"({"kind":"verified","ids":[1]})"},
        {"items holding text", R"({"kind":"have","items":["x"]})"},
        {"boolean as text", R"({"kind":"failure","message":true})"},
        {"put without edit", without("edit")},
        {"put without item", without("item")},
        {"put without capturedAt", without("capturedAt")},
        {"put without fileExtension", without("fileExtension")},
        {"put with unknown format", withPhoto("format", "raw")},
        {"put with edit not an object", withPhoto("edit", "x")},
        {"put with capturedAt as text", withPhoto("capturedAt", "2023-11-14")},
        {"put with fractional pixelWidth", withPhoto("pixelWidth", 1.5)},
        {"byteCount with a fraction", withItem("byteCount", 1.5)},
        {"byteCount as text", withItem("byteCount", "12")},
        {"byteCount missing", [] {
             // byteCount belongs to the item inside the photo, so it is erased there by hand.
             nlohmann::json j = putJson();
             j["photo"]["item"].erase("byteCount");
             return j.dump();
         }()},
        {"edit without modifiedAt", [] {
             // The edit must be complete: being present without its modification time is refused
             // just like a missing edit.
             nlohmann::json j = putJson();
             j["photo"]["edit"].erase("modifiedAt");
             return j.dump();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeFailure(c.text), PhoneLinkError::Kind::protocolViolation);
    }
}

// Failures while writing have their own type, JsonEncodingError, apart from the PhoneLinkError
// that reading throws. Nothing unreadable may be produced: JSON has no form for NaN, and the byte
// 0xFF never occurs in UTF-8.
TEST(PhoneLinkMessageTest, UnwritableMessagesThrowEncodingErrors) {
    PhoneLinkMessage nonFinite = PhoneLinkMessage::put(samplePhoto());
    nonFinite.photo->capturedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(nonFinite.encoded(), JsonEncodingError);
    EXPECT_THROW(PhoneLinkMessage::hello("\xff").encoded(), JsonEncodingError);
}

// Fixes the number, order and spelling of the kinds. The spellings are what goes over the wire, so
// renaming one breaks the exchange with a device that uses the old name; a new kind has to be
// added here as well.
TEST(PhoneLinkMessageTest, KindsAreTwelveInOrder) {
    const std::vector<std::string> expected = {"hello", "welcome", "have",   "haveReply", "put",     "stored",
                                               "recipe", "ok",     "verify", "verified",  "failure", "bye"};
    std::vector<std::string> names;
    for (Kind kind : allPhoneLinkMessageKinds()) names.emplace_back(rawValue(kind));
    EXPECT_EQ(names, expected);
}

TEST(PhoneLinkErrorTest, SentencesForThePhonesUser) {
    // A connection error picks its sentence by the network error's kind. For tls the detail is
    // dropped and the user is sent to the pairing code; for other the detail appears in
    // parentheses. A remote error shows the received text unchanged.
    const struct {
        const char* label;
        PhoneLinkError error;
        std::string sentence;
    } cases[] = {
        {"wrong code", PhoneLinkError::connection({NetErrorKind::tls, "alert decrypt error"}),
         "The Mac didn't accept the pairing code. Check the code in the iPhone Sync pane of Quorvel on your Mac."},
        {"network", PhoneLinkError::connection({NetErrorKind::other, "Connection reset by peer"}),
         "The connection to the Mac was lost (Connection reset by peer). It will continue next time."},
        {"remote", PhoneLinkError::remote("The disk is full."), "The disk is full."},
        {"closed", PhoneLinkError::closed(), "The Mac closed the connection. It will continue next time."},
        {"timed out", PhoneLinkError::timedOut(), "The Mac stopped answering. It will continue next time."},
        {"protocol", PhoneLinkError::protocolViolation(),
         "The Mac answered with something unexpected. Update Quorvel on both devices."},
        {"no Mac", PhoneLinkError::noMac(),
         "Can't see your Mac. Open Quorvel on the Mac with Receive from iPhone on, and keep Wi-Fi and Bluetooth on "
         "for both. On hotel or public Wi-Fi the two connect directly when they're near each other."},
        {"local network", PhoneLinkError::localNetworkDenied(),
         "Allow Quorvel in Settings \xE2\x80\xBA Privacy & Security \xE2\x80\xBA Local Network to sync with your "
         "Mac."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.error.description(), c.sentence);
        // what() must hold the same sentence, so code that catches a plain std::exception shows
        // the user the same words.
        EXPECT_STREQ(c.error.what(), c.sentence.c_str());
    }
    // These checks pick rows by index, so the tls row has to stay first and the other network row
    // second.
    EXPECT_TRUE(cases[0].error.isTls());
    EXPECT_FALSE(cases[1].error.isTls());
    // Stops the test here if there is no network error, because the next line dereferences it.
    ASSERT_TRUE(cases[1].error.networkError());
    EXPECT_EQ(cases[1].error.networkError()->kind, NetErrorKind::other);
}

}  // namespace
}  // namespace quorvel
