/*
 * Checks the JSON layer from parsing through typed reads to encoding. Strict readers throw an
 * error carrying a kind and a key, optional readers turn null or absence into nothing, and
 * tolerant readers replace damage with a fallback and clamp numbers to a range. Dates are sent
 * through dumped text and back in four forms. Parsing is compared with nlohmann's own parser, with
 * a nesting limit on top, and record scopes add a name to errors passing through them.
 */
#include "platform/json/JsonDecoding.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace quorvel;
using Kind = JsonDecodingError::Kind;

namespace {

// Runs `read` and returns the kind and key of the error it throws.
template <class F>
std::pair<Kind, std::string> failure(F read) {
    try {
        read();
    } catch (const JsonDecodingError& e) {
        return {e.kind(), e.key()};
    }
    // A read that succeeds marks the test as failed here; the pair returned afterwards only lets
    // the caller's comparison go on.
    ADD_FAILURE() << "decoded without an error";
    return {Kind::malformed, "<none>"};
}

// Plays the part of a raw-value parser that knows a single word. "natural" is a string but not
// that word, so requiredRawValue reports invalidValue rather than wrongType.
std::optional<Kind> lookFromRaw(std::string_view s) {
    if (s == "missingKey") return Kind::missingKey;
    return std::nullopt;
}

}  // namespace

TEST(JsonDecoding, StrictReadersNameTheFailingKey) {
    const Json record = parseJson(R"({"look": "natural", "strength": 0.6, "aperture": null, "version": 3.0,
        "half": 3.5, "huge": 1e19, "flag": "yes", "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "tags": ["a", 2], "big": 9223372036854775807})");
    EXPECT_EQ(requiredString(record, "look"), "natural");
    EXPECT_EQ(requiredDouble(record, "strength"), 0.6);
    // 3.0 has no fraction, so the integer reader takes it. Below, 3.5 and 1e19 are numbers too,
    // but one has a fraction and the other lies past the 64-bit limit of about 9.22e18, so both
    // are invalidValue.
    EXPECT_EQ(requiredInt(record, "version"), 3);
    // This value has no exact double, the nearest being one higher, so it must be read as an
    // integer all the way.
    EXPECT_EQ(requiredInt(record, "big"), std::numeric_limits<std::int64_t>::max());
    // The text form is upper case even though the document spells the id in lower case.
    EXPECT_EQ(requiredUuid(record, "id").text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    struct Case { std::function<void()> read; Kind kind; const char* key; };
    // An empty key means the failure belongs to the document itself: reading from an array has no
    // member to blame, while requiredObject on a string member names that member.
    const Case cases[] = {
        {[&] { requiredDouble(record, "exposure"); }, Kind::missingKey, "exposure"},
        {[&] { requiredDouble(record, "aperture"); }, Kind::missingKey, "aperture"},  // null counts as missing
        {[&] { requiredDouble(record, "look"); }, Kind::wrongType, "look"},
        {[&] { requiredBool(record, "flag"); }, Kind::wrongType, "flag"},
        {[&] { requiredInt(record, "half"); }, Kind::invalidValue, "half"},
        {[&] { requiredInt(record, "huge"); }, Kind::invalidValue, "huge"},
        {[&] { requiredUuid(record, "look"); }, Kind::invalidValue, "look"},
        {[&] { requiredStringList(record, "tags"); }, Kind::wrongType, "tags"},
        {[&] { requiredRawValue(record, "look", lookFromRaw); }, Kind::invalidValue, "look"},
        {[&] { optionalString(record, "strength"); }, Kind::wrongType, "strength"},  // present but wrong
        {[&] { requiredObject(record, "look"); }, Kind::notAnObject, "look"},
        {[&] { requiredString(Json::array(), "look"); }, Kind::notAnObject, ""},
        {[&] { parseJson("{\"a\": 1,}"); }, Kind::malformed, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.read), std::make_pair(c.kind, std::string(c.key))) << c.key;
}

TEST(JsonDecoding, OptionalReadersTreatNullAsMissing) {
    const Json record = parseJson(R"({"aperture": null, "crop": {"x": 1}, "rating": 9})");
    EXPECT_EQ(optionalDouble(record, "aperture"), std::nullopt);
    EXPECT_EQ(optionalDouble(record, "missing"), std::nullopt);
    EXPECT_EQ(optionalInt(record, "rating"), 9);
    EXPECT_EQ(optionalObject(record, "aperture"), nullptr);
    // Stops the test on null, because the pointer is dereferenced further down.
    ASSERT_NE(optionalObject(record, "crop"), nullptr);
    EXPECT_EQ(member(record, "aperture"), nullptr);
    EXPECT_EQ(optionalRawValue(record, "aperture", lookFromRaw), std::nullopt);
    // A damaged optional part can be dropped as a whole while the rest still decodes.
    EXPECT_EQ(decodeOrNothing([&] { return requiredString(record, "crop"); }), std::nullopt);
    EXPECT_EQ(decodeOrNothing([&] { return requiredInt(*optionalObject(record, "crop"), "x"); }), 1);
    // The same readers serve plain (unordered) documents.
    const auto plain = parseJson<nlohmann::json>(R"({"aperture": null, "rating": 9})");
    EXPECT_EQ(optionalDouble(plain, "aperture"), std::nullopt);
    EXPECT_EQ(requiredInt(plain, "rating"), 9);
    EXPECT_FALSE(tryParseJson("{not json"));
    EXPECT_TRUE(tryParseJson("[]"));
}

TEST(JsonDecoding, TolerantReadersFallBackAndClamp) {
    const Json record = parseJson(R"({"contrast": 250, "shadows": -400, "tint": "warm", "grain": null,
        "halation": 150, "bloom": -3, "count": 7.5, "level": 1e30, "on": 1})");
    struct Case { const char* key; double expected; };
    // 250 is cut to 100 and -400 to -100, while a string, a null and an absent key give the
    // fallback 0.
    const Case doubles[] = {{"contrast", 100}, {"shadows", -100}, {"tint", 0}, {"grain", 0}, {"missing", 0}};
    for (const auto& c : doubles) EXPECT_EQ(tolerantDouble(record, c.key, 0, -100, 100), c.expected) << c.key;
    EXPECT_EQ(tolerantOptionalDouble(record, "halation", 0, 100), 100.0);
    EXPECT_EQ(tolerantOptionalDouble(record, "bloom", 0, 100), 0.0);
    EXPECT_EQ(tolerantOptionalDouble(record, "tint", 0, 100), std::nullopt);
    EXPECT_EQ(tolerantInt(record, "count", 4, 0, 10), 4);  // a fraction is damage
    // 1e30 is far beyond any 64-bit integer but still clamps to 10 instead of falling back to 4,
    // so the range has to be applied before the conversion to an integer.
    EXPECT_EQ(tolerantInt(record, "level", 4, 0, 10), 10);
    EXPECT_EQ(tolerantBool(record, "on", true), true);
    EXPECT_EQ(tolerantString(record, "tint", "x"), "warm");
    // A value built in memory can hold NaN; tolerant reads never let it through.
    const Json damaged{{"v", std::numeric_limits<double>::quiet_NaN()}, {"w", -std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(tolerantDouble(damaged, "v", 5, 0, 10), 5);
    // Negative infinity counts as damage and gives the fallback 5, not the lower bound 0 that
    // clamping would produce.
    EXPECT_EQ(tolerantDouble(damaged, "w", 5, 0, 10), 5);
    EXPECT_EQ(failure([&] { requiredDouble(damaged, "v"); }).first, Kind::invalidValue);
}

TEST(JsonDates, RoundTripInEveryForm) {
    const Date whole = *Date::fromISO8601("2025-06-01T09:30:00Z");
    // A quarter second is exact in binary, so the number forms can be compared with == after the
    // round trip.
    const Date withFraction = whole + 0.25;
    for (auto form : {JsonDateForm::secondsSince1970, JsonDateForm::secondsSince2001,
                      JsonDateForm::millisecondsSince1970, JsonDateForm::iso8601}) {
        // The last date is 1.5e9 seconds before 2001, which falls before 1970 as well, so its
        // count is negative from either epoch.
        for (const Date d : {whole, withFraction, Date(-1.5e9)}) {
            const Json record{{"at", encodeDate(d, form)}};
            // Going through dumped text also tests that the printed number has enough digits to
            // restore the same double.
            const Date back = requiredDate(parseJson(record.dump()), "at", form);
            // ISO-8601 keeps whole seconds only.
            EXPECT_EQ(back, form == JsonDateForm::iso8601 ? Date(std::floor(d.secondsSince1970()) - Date::kUnixToReference) : d)
                << static_cast<int>(form) << " " << d.secondsSinceReferenceDate;
        }
    }
    EXPECT_EQ(encodeDate(whole, JsonDateForm::iso8601), "2025-06-01T09:30:00Z");
    // Date(0) is the start of 2001, which lies 978307200 seconds after the start of 1970. One
    // second later, in milliseconds, gives 978307201000.
    EXPECT_EQ(encodeDate(Date(0), JsonDateForm::secondsSince1970), 978307200.0);
    EXPECT_EQ(encodeDate(Date(1), JsonDateForm::millisecondsSince1970), 978307201000.0);
    const Json bad = parseJson(R"({"a": "2025-06-01", "b": "2025-06-01T09:30:00Z", "c": null})");
    // A day without a time is a string of the right type with unusable content, hence
    // invalidValue. The next check hands a string to a number form, which is wrongType.
    EXPECT_EQ(failure([&] { requiredDate(bad, "a", JsonDateForm::iso8601); }).first, Kind::invalidValue);
    EXPECT_EQ(failure([&] { requiredDate(bad, "b", JsonDateForm::secondsSince2001); }).first, Kind::wrongType);
    EXPECT_EQ(optionalDate(bad, "c", JsonDateForm::iso8601), std::nullopt);
}

TEST(JsonDates, ISO8601WriterRefusesWhatItsReaderCouldNotTakeBack) {
    // 3.2e14 ms is about 10,140 years after 1970, past the four-digit years, and -6.3e13 ms is
    // about 1,996 years before it, ahead of year 0.
    for (const double ms : {3.2e14, 1e300, -6.3e13}) {
        SCOPED_TRACE(ms);
        try {
            (void)encodeDate(Date::fromMillisecondsSince1970(ms), JsonDateForm::iso8601);
            ADD_FAILURE() << "written";
        } catch (const JsonEncodingError& e) {
            EXPECT_EQ(e.kind(), JsonEncodingError::Kind::dateOutOfRange);
        }
        // The number forms hold any finite value.
        EXPECT_EQ(encodeDate(Date::fromMillisecondsSince1970(ms), JsonDateForm::millisecondsSince1970), ms);
    }
}

TEST(JsonParsing, NestingPastTheLimitIsMalformedAndNeverExhaustsTheStack) {
    // Even levels open an object and odd ones an array, so three levels give {"a":[{"a":1}]}. The
    // closing loop runs backwards over the same parity to match each bracket, and tests i before
    // decrementing it so the unsigned counter stops at 0.
    const auto nested = [](std::size_t levels) {
        std::string text;
        for (std::size_t i = 0; i < levels; ++i) text += i % 2 ? "[" : "{\"a\":";
        text += "1";
        for (std::size_t i = levels; i-- > 0;) text += i % 2 ? "]" : "}";
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // The two cases around kJsonMaxNesting pin the limit to the exact level. The unclosed brackets
    // would be malformed at any depth; their length is there to load the stack.
    const std::vector<Case> cases = {
        {"at the limit", nested(kJsonMaxNesting), true},
        {"one past it", nested(kJsonMaxNesting + 1), false},
        {"100,000 levels", nested(100'000), false},
        {"100,000 open brackets, never closed", std::string(100'000, '['), false},
        {"plain syntax error", "{\"a\": }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both document types are tried, since the limit has to hold for the unordered and the
        // ordered form alike.
        EXPECT_EQ(tryParseJson<nlohmann::json>(c.text).has_value(), c.parses);
        EXPECT_EQ(tryParseJson<Json>(c.text).has_value(), c.parses);
        if (c.parses) {
            EXPECT_EQ(parseJson<nlohmann::json>(c.text), nlohmann::json::parse(c.text));
        } else {
            EXPECT_EQ(failure([&] { parseJson(c.text); }).first, Kind::malformed);
        }
    }
}

TEST(JsonDecoding, ParsedDocumentsMatchTheLibrarysOwnParse) {
    const char* documents[] = {
        "0", "-7", "18446744073709551615", "2.5e-3", "true", "null", "\"caf\\u00e9\"", "[]", "{}",
        R"({"z": 1, "a": [true, null, {"m": [], "b": {}}], "k": "v"})",
        R"({"a": 1, "a": 2})",  // a repeated key keeps the last value
        R"([[1, [2, [3]]], {"x": [{"y": -0.0}]}])",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        // Object equality in the unordered type ignores key order, which is why the ordered type
        // is compared through its dumped text below.
        EXPECT_EQ(parseJson<nlohmann::json>(text), nlohmann::json::parse(text));
        // The ordered form keeps the document's key order.
        EXPECT_EQ(parseJson<Json>(text).dump(), Json::parse(text).dump());
    }
    // 1e400 follows the JSON grammar but overflows a double, and is reported as malformed just
    // like the syntax errors beside it.
    for (const char* text : {"1e400", "[1, 2", "{\"a\" 1}", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failure([&] { parseJson(text); }).first, Kind::malformed);
    }
}

TEST(JsonDecoding, TheInnermostRecordNamesAFailure) {
    const Json value = parseJson(R"({"inner": {"count": "three"}})");
    try {
        // The error leaves the inner scope first and takes the name "Inner"; the outer scope must
        // then leave that name in place.
        decodingRecord("Outer", [&] {
            return decodingRecord("Inner", [&] { return requiredInt(requiredObject(value, "inner"), "count"); });
        });
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.record(), "Inner");
        EXPECT_EQ(e.key(), "count");
        EXPECT_EQ(e.kind(), Kind::wrongType);
        EXPECT_STREQ(e.what(), "Cannot decode Inner: \"count\" is not a number");
    }
    // Outside any record the message is the plain one.
    try {
        requiredInt(value, "missing");
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.record(), "");
        EXPECT_STREQ(e.what(), "missing key \"missing\"");
    }

    Json document = Json::object();
    // JSON has no spelling for NaN, and nlohmann's own dump would write null, so encodeJson has to
    // find the value and report its path.
    document["v"] = std::numeric_limits<double>::quiet_NaN();
    try {
        encodingRecord("Outer", [&] { return encodeJson(document); });
        ADD_FAILURE() << "encoded";
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.record(), "Outer");
        EXPECT_EQ(e.path(), "/v");
        EXPECT_STREQ(e.what(), "Cannot encode Outer: non-finite number at \"/v\"");
    }
}
