// The field tables against the keys, ranges, groups and link keys the records' documents
// give, checked through what each table drives: JSON, the settings groups, the cube key
// and film links. A wrong row fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/FilmLink.hpp"
#include "model/LookAdjustmentsFields.hpp"
#include "model/LookRecipe.hpp"
#include "model/SyncGroup.hpp"
#include "model/UserPreset.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

struct Row {
    const char* key;
    double min, max;   // numbers only
    double sample;     // a number in range, on the side the cube key takes
    SyncGroup group;
    bool inCubeKey;
    const char* linkKey;  // "" never carried
};

using G = SyncGroup;
constexpr double kRecord = 0;  // records keep their own ranges

// Rows stand in the order in which forEachLookAdjustmentsField visits the fields, because the test
// pairs them by a running index. The samples have at most two decimals, since a film link rounds
// to two and the round trip must give back an equal value. The sample of 0 for halation is still a
// set value: that field is optional, and present at 0 differs from absent.
const Row kDocumented[] = {
    {"contrast", -100, 100, 12.5, G::light, true, "c"},
    {"highlights", -100, 100, 33, G::light, true, "h"},
    {"shadows", -100, 100, -44, G::light, true, "sh"},
    {"whites", -100, 100, -7.25, G::detail, true, "w"},
    {"blacks", -100, 100, 9, G::detail, true, "b"},
    {"temperature", -100, 100, -30, G::color, false, "t"},
    {"tint", -100, 100, 11, G::color, false, "ti"},
    {"vibrance", -100, 100, 15, G::color, true, "v"},
    {"saturation", -100, 100, -100, G::color, true, "sa"},
    {"clarity", -100, 100, 21, G::effects, false, "cl"},
    {"vignette", -100, 100, -18, G::effects, false, "vg"},
    {"grain", 0, 100, 6, G::effects, false, "g"},
    {"sharpening", 0, 100, 40, G::detail, false, "sp"},
    {"noiseReduction", 0, 100, 100, G::detail, false, "nr"},
    {"curves", kRecord, kRecord, 0, G::curve, true, "cu"},
    {"hsl", kRecord, kRecord, 0, G::hsl, true, "hs"},
    {"grading", kRecord, kRecord, 0, G::grade, true, "gr"},
    {"denoise", kRecord, kRecord, 0, G::detail, false, ""},
    {"halation", 0, 100, 0, G::effects, false, "ha"},
    {"bloom", 0, 100, 52.5, G::effects, false, "bl"},
    {"masks", kRecord, kRecord, 0, G::masks, false, ""},
};

// A value that is not neutral and survives JSON and a film link unchanged.
double sampleValue(double sample, std::type_identity<double>) { return sample; }
// The type_identity argument carries no data; it picks the overload by the field's type, so a
// field of a new type does not compile until it gets a sample here.
std::optional<double> sampleValue(double sample, std::type_identity<std::optional<double>>) { return sample; }
ToneCurves sampleValue(double, std::type_identity<ToneCurves>) {
    ToneCurves c;
    c.red = {0, 0.2, 0.5, 0.8, 1};
    return c;
}
HSLAdjustments sampleValue(double, std::type_identity<HSLAdjustments>) {
    HSLAdjustments h;
    h.saturation[4] = -12.5;
    return h;
}
ColorGrading sampleValue(double, std::type_identity<ColorGrading>) { return {200, 0, 40, 33, 0}; }
std::optional<DenoiseSettings> sampleValue(double, std::type_identity<std::optional<DenoiseSettings>>) {
    return DenoiseSettings{DenoiseMode::manual, 30};
}
std::optional<std::vector<UserMask>> sampleValue(double, std::type_identity<std::optional<std::vector<UserMask>>>) {
    UserMask m;
    m.kind = UserMaskKind::sky;
    return std::vector<UserMask>{m};
}

// Leaves the adjustments unset when they are all default, so that a recipe without changes has
// none at all, as a parsed link does.
LookRecipe recipeWith(const LookAdjustments& a) {
    LookRecipe r;
    if (!a.isDefault()) r.adjustments = a;
    return r;
}

TEST(FieldTablesTest, AdjustmentRowsMatchTheirDocumentedKeysRangesGroupsAndLinks) {
    std::size_t index = 0;
    forEachLookAdjustmentsField([&](const auto& field) {
        using T = FieldValue<decltype(field)>;
        // A failed ASSERT returns from the lambda only, so the walk goes on with the next field.
        // With more fields than rows the index stays at the end, and every extra field fails here
        // before the table is read out of bounds.
        ASSERT_LT(index, std::size(kDocumented));
        const Row& row = kDocumented[index++];
        SCOPED_TRACE(row.key);
        LookAdjustments a;
        a.*field.member = sampleValue(row.sample, std::type_identity<T>{});
        ASSERT_FALSE(a.isDefault());

        // JSON: written under its key, and read back from that key alone.
        const auto written = a.toJson();
        // Must stop here on failure: operator[] on a const JSON object requires the key to exist.
        ASSERT_TRUE(written.contains(row.key));
        // Passing the value through text makes it independent of the JSON type that toJson
        // returns. The object holds this one key, so the read cannot lean on others.
        const json alone = {{row.key, json::parse(written[row.key].dump())}};
        EXPECT_EQ(LookAdjustments::fromJson(alone), a);

        // Numbers clamp to the documented range.
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
            // T wraps the limit when the field is optional. For grain, 1e9 must read as 100 and
            // -1e9 as 0.
            EXPECT_EQ(LookAdjustments::fromJson(json{{row.key, 1e9}}).*field.member, T(row.max));
            EXPECT_EQ(LookAdjustments::fromJson(json{{row.key, -1e9}}).*field.member, T(row.min));
        }

        // Only its own group copies it.
        for (SyncGroup g : kAllSyncGroups) {
            // The target starts neutral and one group is copied at a time, so the result equals
            // the source just when that group owns the changed field.
            const LookRecipe copied = applyingGroups(LookRecipe{}, {g}, recipeWith(a));
            EXPECT_EQ(copied.resolvedAdjustments() == a, g == row.group) << rawValue(g);
        }

        // The cube key holds it or not.
        EXPECT_EQ(a.cubeKey() != LookAdjustments{}.cubeKey(), row.inCubeKey);
        // A field outside the key must leave it at identity: temperature alone gives the same key
        // as no adjustments.
        EXPECT_EQ(a.cubeKey().isIdentity(), !row.inCubeKey);

        // A film link carries it under its short key, or leaves it out.
        const UserPreset preset = UserPreset::make("Fields", recipeWith(a));
        const json linkObject = FilmLink::dictionary(preset, true).value("a", json::object());
        const std::string linkKey = row.linkKey;
        // The value is taken from the link object itself, so this comparison proves only that the
        // short key is the sole member. A missing key would put null here and still fail; the
        // value itself is proved by the round trip below.
        const json expectedLink = linkKey.empty() ? json::object() : json{{linkKey, linkObject.value(linkKey, json())}};
        EXPECT_EQ(linkObject, expectedLink);
        // The generous limit keeps the full form; past its limit url() drops the adjustments.
        const auto parsed = FilmLink::preset(FilmLink::url(preset, 100000));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->adjustments, linkKey.empty() ? std::nullopt : std::optional<LookAdjustments>(a));
    });
    // Catches rows left over when the table has fewer fields than documented.
    EXPECT_EQ(index, std::size(kDocumented));
}

TEST(FieldTablesTest, RecordRowsMatchTheirDocumentedKeysRangesAndLinks) {
    struct GradingRow {
        const char* key;
        double min, max;
        const char* linkKey;
    };
    const GradingRow grading[] = {
        {"shadowHue", 0, 360, "sh"},
        {"shadowAmount", 0, 100, "sa"},
        {"highlightHue", 0, 360, "hh"},
        {"highlightAmount", 0, 100, "ha"},
        {"balance", -100, 100, "b"},
    };
    ASSERT_EQ(kColorGradingFields.size(), std::size(grading));
    for (std::size_t i = 0; i < std::size(grading); ++i) {
        const GradingRow& row = grading[i];
        SCOPED_TRACE(row.key);
        const auto member = kColorGradingFields[i].member;
        EXPECT_EQ(ColorGrading::fromJson(json{{row.key, 1e9}}).*member, row.max);
        EXPECT_EQ(ColorGrading::fromJson(json{{row.key, -1e9}}).*member, row.min);
        LookAdjustments a;
        // 17.5 lies inside all five ranges and is no field's default, so it is neither clamped nor
        // dropped from the link.
        a.grading.*member = 17.5;
        // The i-th key of the written object must be this row's, which holds only when the order
        // is kept and neutral members are written too.
        EXPECT_EQ(std::next(a.grading.toJson().begin(), static_cast<std::ptrdiff_t>(i)).key(), row.key);
        EXPECT_EQ(ColorGrading::fromJson(json{{row.key, 17.5}}), a.grading);
        EXPECT_EQ(FilmLink::dictionary(UserPreset::make("G", recipeWith(a)), true)["a"]["gr"],
                  (json{{row.linkKey, 17.5}}));
    }

    // Curve channels and HSL lists: key, order and short key.
    struct ListRow {
        const char* key;
        const char* linkKey;
    };
    const ListRow curves[] = {{"master", "m"}, {"red", "r"}, {"green", "g"}, {"blue", "b"}};
    const ListRow bands[] = {{"hue", "h"}, {"saturation", "s"}, {"luminance", "l"}};
    ASSERT_EQ(kToneCurvesFields.size(), std::size(curves));
    ASSERT_EQ(kHSLAdjustmentsFields.size(), std::size(bands));
    for (std::size_t i = 0; i < std::size(curves); ++i) {
        SCOPED_TRACE(curves[i].key);
        LookAdjustments a;
        a.curves.*kToneCurvesFields[i].member = {0, 0.3, 0.6, 0.8, 2};
        EXPECT_EQ(std::next(a.curves.toJson().begin(), static_cast<std::ptrdiff_t>(i)).key(), curves[i].key);
        // The point 2 must read as 1. Looking the curve up by channel also proves that the channel
        // list and the field table share one order.
        EXPECT_EQ(ToneCurves::fromJson(json{{curves[i].key, {0, 0.3, 0.6, 0.8, 2}}}).curve(allToneCurveChannels()[i]),
                  (std::vector<double>{0, 0.3, 0.6, 0.8, 1}));
        a.curves.*kToneCurvesFields[i].member = {0, 0.3, 0.6, 0.8, 1};
        EXPECT_EQ(FilmLink::dictionary(UserPreset::make("C", recipeWith(a)), true)["a"]["cu"],
                  (json{{curves[i].linkKey, {0, 0.3, 0.6, 0.8, 1}}}));
    }
    for (std::size_t i = 0; i < std::size(bands); ++i) {
        SCOPED_TRACE(bands[i].key);
        // Eight bands: 150 and -150 show the limits at 100 and -100, and the 1 at the end shows
        // that the last band keeps its place.
        const std::vector<double> written{150, -150, 0, 0, 0, 0, 0, 1};
        const auto decoded = HSLAdjustments::fromJson(json{{bands[i].key, written}});
        EXPECT_EQ(decoded.*kHSLAdjustmentsFields[i].member, (std::vector<double>{100, -100, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(std::next(decoded.toJson().begin(), static_cast<std::ptrdiff_t>(i)).key(), bands[i].key);
        LookAdjustments a;
        a.hsl = decoded;
        EXPECT_EQ(FilmLink::dictionary(UserPreset::make("H", recipeWith(a)), true)["a"]["hs"],
                  (json{{bands[i].linkKey, {100, -100, 0, 0, 0, 0, 0, 1}}}));
    }
}

}  // namespace
}  // namespace quorvel
