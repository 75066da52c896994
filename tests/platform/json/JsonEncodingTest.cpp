/*
 * Feeds documents to encodeJson and compares the text it returns, or the kind and path of the
 * JsonEncodingError it throws. The cases cover refused numbers, key order with and without
 * sorting, indented output, exact number round trips and text that is not UTF-8.
 */
#include "platform/json/JsonEncoding.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace quorvel;

TEST(JsonEncoding, RefusesNonFiniteNumbersAnywhereWithTheirPath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { Json document; const char* path; };
    // Paths are JSON Pointers: the root is "", array elements go by index, and inside a key "~"
    // becomes "~0" and "/" becomes "~1", so "a/b~" reads "a~1b~0".
    const Case cases[] = {
        {Json(nan), ""},
        {Json{{"exposure", 0.5}, {"adjustments", {{"contrast", -inf}}}}, "/adjustments/contrast"},
        {Json{{"masks", Json::array({Json{{"a/b~", Json::array({1.0, nan})}}})}}, "/masks/0/a~1b~0/1"},
    };
    for (const auto& c : cases) {
        try {
            encodeJson(c.document);
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const JsonEncodingError& e) {
            EXPECT_EQ(e.kind(), JsonEncodingError::Kind::nonFiniteNumber);
            EXPECT_EQ(e.path(), c.path);
        }
    }
    // All three pass: 1e308 is below the largest double (about 1.8e308), negative zero is finite,
    // and "nan" is a string here.
    EXPECT_NO_THROW(requireFinite(Json{{"a", 1e308}, {"b", -0.0}, {"c", "nan"}}));
    EXPECT_THROW(encodeJson(nlohmann::json{{"a", nan}}), JsonEncodingError);
}

TEST(JsonEncoding, KeepsInsertionOrderOrSortsEveryLevel) {
    Json doc = Json::object();
    doc["version"] = 1;
    doc["format"] = "app/x";
    doc["presets"] = Json::array({Json{{"name", "b"}, {"id", "a"}}});
    EXPECT_EQ(encodeJson(doc), R"({"version":1,"format":"app/x","presets":[{"name":"b","id":"a"}]})");
    EXPECT_EQ(encodeJson(doc, {.sortedKeys = true}),
              R"({"format":"app/x","presets":[{"id":"a","name":"b"}],"version":1})");
    EXPECT_EQ(encodeJson(Json{{"b", 1}, {"a", Json::array()}}, {.pretty = true, .sortedKeys = true}),
              "{\n  \"a\": [],\n  \"b\": 1\n}");
}

TEST(JsonEncoding, NumbersRoundTripAndBadTextIsATypedError) {
    const double value = 0.1 + 0.2;
    // The sum is 0.30000000000000004, so writing fewer than 17 significant digits would parse back
    // as another double.
    EXPECT_EQ(Json::parse(encodeJson(Json{{"v", value}}))["v"].get<double>(), value);
    try {
        // The bytes 0xff and 0xfe never occur in UTF-8.
        encodeJson(Json{{"name", std::string("\xff\xfe")}});
        ADD_FAILURE();
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.kind(), JsonEncodingError::Kind::invalidText);
    }
}
