/*
 * Checks how edits are copied from one recipe to others in selectable groups. Two fixtures that
 * differ in the compared fields feed a table that assigns each field to its group or to none, and
 * applying the groups one at a time shows both what is copied and what is left alone. Further
 * tests cover which groups count as edited, the rule that neutral adjustments are stored as
 * absent, and the summary line shown for a selection. The summary depends on the text locale, so
 * that test sets it before reading any text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/LookRecipe.hpp"
#include "model/SyncGroup.hpp"
#include "platform/text/TextLocale.hpp"

namespace quorvel {
namespace {

TEST(SyncGroupTest, RawValuesTitlesAndDefaultSelection) {
    // Turning a group into its raw value and back must give the same group, so that a raw value
    // names just one of them.
    for (SyncGroup g : kAllSyncGroups) EXPECT_EQ(syncGroupFromRaw(rawValue(g)), g);
    // Raw values are case-sensitive. Flash is a field of the recipe but not a group, so it can't
    // be selected for copying.
    EXPECT_EQ(syncGroupFromRaw("Film"), std::nullopt);
    EXPECT_EQ(syncGroupFromRaw("flash"), std::nullopt);
    EXPECT_EQ(title(SyncGroup::hsl), "HSL");
    EXPECT_EQ(title(SyncGroup::effects), "Effects");
    EXPECT_EQ(icon(SyncGroup::depth), "camera.aperture");
    // Format, depth and masks are left out: they hold the frame, crop, aperture and local masks,
    // which the user has to select on purpose.
    const SyncGroupSet expected{SyncGroup::film,  SyncGroup::light, SyncGroup::color,   SyncGroup::hsl,
                                SyncGroup::curve, SyncGroup::grade, SyncGroup::effects, SyncGroup::detail};
    EXPECT_EQ(defaultSyncGroups(), expected);
}

// Two recipes that differ in every field the groups know and in those they never copy.
LookRecipe targetRecipe() {
    LookRecipe t;
    t.look = PhotoLook::neon;
    t.strength = 0.3;
    t.exposure = -1;
    t.aspect = FrameAspect::square;
    t.flash = FlashMode::fill;
    t.gel = FlashGel::teal;
    t.aperture = 4.0;
    t.crop = CropBox{0.1, 0.1, 0.5, 0.5, 3, 1, false};
    t.version = 3;
    t.healSpots = {HealSpot{0.5, 0.5, 0.05, 0.1, 0}};
    LookAdjustments a;
    a.contrast = 1, a.highlights = 2, a.shadows = 3, a.whites = 4, a.blacks = 5, a.temperature = 6, a.tint = 7;
    a.vibrance = 8, a.saturation = 9, a.clarity = 10, a.vignette = 11, a.grain = 12, a.sharpening = 13;
    a.noiseReduction = 14;
    a.curves.red = {0, 0.2, 0.5, 0.8, 1};
    a.hsl.hue[2] = 5;
    a.grading.shadowAmount = 7;
    a.denoise = DenoiseSettings{DenoiseMode::manual, 20};
    a.halation = 3;
    a.bloom = 4;
    // Two masks here against one in the source, so the lists differ by length even though the
    // masks themselves are default ones.
    a.masks = std::vector<UserMask>{UserMask{}, UserMask{}};
    t.adjustments = a;
    return t;
}

// The counterpart to the target. Aperture, crop, denoise, halation, bloom and heal spots are
// absent or empty here while the target has them, so copying a group must also be able to clear a
// value, not just overwrite it.
LookRecipe sourceRecipe() {
    LookRecipe s;
    s.look = PhotoLook::hdr;
    s.strength = 0.9;
    s.exposure = 0.5;
    s.aspect = FrameAspect::wide;
    s.flash = FlashMode::direct;
    s.gel = FlashGel::red;
    s.aperture = std::nullopt;
    s.crop = std::nullopt;
    s.version = 4;
    LookAdjustments a;
    a.contrast = -1, a.highlights = -2, a.shadows = -3, a.whites = -4, a.blacks = -5, a.temperature = -6;
    a.tint = -7, a.vibrance = -8, a.saturation = -9, a.clarity = -10, a.vignette = -11, a.grain = 22;
    a.sharpening = 23, a.noiseReduction = 24;
    a.curves.blue = {0, 0.3, 0.5, 0.7, 1};
    a.hsl.luminance[0] = -5;
    a.grading.highlightAmount = 9;
    a.masks = std::vector<UserMask>{UserMask{}};
    s.adjustments = a;
    return s;
}

// One row of the table: a field's label for failure messages, its group, and a test for whether
// two recipes agree in that field.
struct Field {
    const char* name;
    std::optional<SyncGroup> group;  // none: never copied
    std::function<bool(const LookRecipe&, const LookRecipe&)> same;
};

// Builds the comparison from a getter, whose result type may differ from row to row; std::function
// hides that type so the rows fit in one vector. The getter is captured by value because the row
// outlives this call.
template <class Get>
Field field(const char* name, std::optional<SyncGroup> group, Get get) {
    return {name, group, [get](const LookRecipe& x, const LookRecipe& y) { return get(x) == get(y); }};
}

TEST(SyncGroupTest, EachGroupCopiesExactlyItsFields) {
    using G = SyncGroup;
    // Turns a pointer to a LookAdjustments member into a getter. Going through
    // resolvedAdjustments() lets a recipe with absent adjustments be compared too, and the inner
    // lambda returns a copy, so nothing refers to a temporary.
    const auto adj = [](auto member) {
        return [member](const LookRecipe& r) { return r.resolvedAdjustments().*member; };
    };
    // This table is the specification of the groups. Some places are easy to get wrong: whites and
    // blacks belong to detail rather than light, and aspect goes with crop. A new recipe field
    // needs a row here and a differing value in the fixtures, or the loops below won't notice it.
    const std::vector<Field> fields = {
        field("look", G::film, [](const LookRecipe& r) { return r.look; }),
        field("strength", G::film, [](const LookRecipe& r) { return r.strength; }),
        field("exposure", G::light, [](const LookRecipe& r) { return r.exposure; }),
        field("contrast", G::light, adj(&LookAdjustments::contrast)),
        field("highlights", G::light, adj(&LookAdjustments::highlights)),
        field("shadows", G::light, adj(&LookAdjustments::shadows)),
        field("temperature", G::color, adj(&LookAdjustments::temperature)),
        field("tint", G::color, adj(&LookAdjustments::tint)),
        field("vibrance", G::color, adj(&LookAdjustments::vibrance)),
        field("saturation", G::color, adj(&LookAdjustments::saturation)),
        field("hsl", G::hsl, adj(&LookAdjustments::hsl)),
        field("curves", G::curve, adj(&LookAdjustments::curves)),
        field("grading", G::grade, adj(&LookAdjustments::grading)),
        field("clarity", G::effects, adj(&LookAdjustments::clarity)),
        field("vignette", G::effects, adj(&LookAdjustments::vignette)),
        field("grain", G::effects, adj(&LookAdjustments::grain)),
        field("halation", G::effects, adj(&LookAdjustments::halation)),
        field("bloom", G::effects, adj(&LookAdjustments::bloom)),
        field("whites", G::detail, adj(&LookAdjustments::whites)),
        field("blacks", G::detail, adj(&LookAdjustments::blacks)),
        field("sharpening", G::detail, adj(&LookAdjustments::sharpening)),
        field("noiseReduction", G::detail, adj(&LookAdjustments::noiseReduction)),
        field("denoise", G::detail, adj(&LookAdjustments::denoise)),
        field("aspect", G::format, [](const LookRecipe& r) { return r.aspect; }),
        field("crop", G::format, [](const LookRecipe& r) { return r.crop; }),
        field("aperture", G::depth, [](const LookRecipe& r) { return r.aperture; }),
        field("masks", G::masks, adj(&LookAdjustments::masks)),
        field("flash", std::nullopt, [](const LookRecipe& r) { return r.flash; }),
        field("gel", std::nullopt, [](const LookRecipe& r) { return r.gel; }),
        field("version", std::nullopt, [](const LookRecipe& r) { return r.version; }),
        field("healSpots", std::nullopt, [](const LookRecipe& r) { return r.healSpots; }),
    };
    const LookRecipe t = targetRecipe();
    const LookRecipe s = sourceRecipe();
    // If both fixtures agreed in a field, a copy that was forgotten or made by mistake would pass
    // unseen, so this stops the test at once.
    for (const Field& f : fields) ASSERT_FALSE(f.same(t, s)) << f.name << " must differ in the fixture";

    for (SyncGroup g : kAllSyncGroups) {
        const LookRecipe r = applyingGroups(t, {g}, s);
        for (const Field& f : fields) {
            // A field without a group never equals g, so it must keep the target's value. For
            // format, say, the aspect turns wide and the crop becomes absent, while the look stays
            // neon.
            const bool copied = f.group == g;
            EXPECT_TRUE(f.same(r, copied ? s : t)) << rawValue(g) << " / " << f.name;
        }
    }
    const SyncGroupSet all(kAllSyncGroups.begin(), kAllSyncGroups.end());
    const LookRecipe r = applyingGroups(t, all, s);
    for (const Field& f : fields) EXPECT_TRUE(f.same(r, f.group ? s : t)) << "all / " << f.name;
    // Compares the adjustments as a whole, which also catches a member that has no row in the
    // table.
    EXPECT_EQ(r.adjustments, s.adjustments);
}

TEST(SyncGroupTest, NeutralAdjustmentsBecomeAbsent) {
    LookRecipe neutral;
    neutral.adjustments = LookAdjustments{};
    // Even with no group selected, adjustments that are present but neutral come back as absent.
    EXPECT_EQ(applyingGroups(neutral, {}, sourceRecipe()).adjustments, std::nullopt);

    // Light from a source without adjustments resets the light sliders; only contrast was set.
    LookRecipe target;
    target.adjustments = LookAdjustments{};
    target.adjustments->contrast = 30;
    LookRecipe source;
    source.exposure = 1.5;
    const LookRecipe r = applyingGroups(target, {SyncGroup::light}, source);
    EXPECT_EQ(r.exposure, 1.5);
    EXPECT_EQ(r.adjustments, std::nullopt);

    // Masks from a source without masks clear the target's (absent, not an empty list).
    LookRecipe masked = targetRecipe();
    const LookRecipe cleared = applyingGroups(masked, {SyncGroup::masks}, LookRecipe{});
    // The target's other adjustments aren't neutral, so the adjustments must remain and just the
    // masks go.
    ASSERT_TRUE(cleared.adjustments);
    EXPECT_EQ(cleared.adjustments->masks, std::nullopt);
}

// The unedited recipe as the catalog defines it (src/model cannot use the catalog's constant).
LookRecipe uneditedForTest() {
    LookRecipe r;
    r.look = PhotoLook::natural;
    r.strength = 0;
    return r;
}

TEST(SyncGroupTest, HoldsEditTellsWhichGroupsASourceRecipeHasChanged) {
    for (SyncGroup g : kAllSyncGroups) EXPECT_FALSE(holdsEdit(g, uneditedForTest())) << rawValue(g);

    struct Case {
        const char* label;
        // Receives the recipe and its adjustments separately, so a case can change either without
        // first creating the optional.
        std::function<void(LookRecipe&, LookAdjustments&)> change;
        SyncGroupSet edited;
    };
    // The case below captures this by reference, so it must be declared before the table and
    // outlive it.
    const double nan = std::nan("");
    // Film counts as edited when either the look or the strength leaves natural at 0. Grade counts
    // by its amounts, since hues and balance show nothing while both amounts are 0. Halation
    // counts once it is set, even to 0, whereas an empty mask list or a crop that covers the full
    // frame after four quarter turns doesn't count.
    const std::vector<Case> cases = {
        {"natural at 0.6", [](LookRecipe& r, LookAdjustments&) { r.strength = 0.6; }, {SyncGroup::film}},
        {"another look at 0", [](LookRecipe& r, LookAdjustments&) { r.look = PhotoLook::cover; }, {SyncGroup::film}},
        {"exposure", [](LookRecipe& r, LookAdjustments&) { r.exposure = 0.3; }, {SyncGroup::light}},
        {"shadows not a number", [&](LookRecipe&, LookAdjustments& a) { a.shadows = nan; }, {SyncGroup::light}},
        {"tint", [](LookRecipe&, LookAdjustments& a) { a.tint = -4; }, {SyncGroup::color}},
        {"one band's luminance", [](LookRecipe&, LookAdjustments& a) { a.hsl.luminance[6] = 2; }, {SyncGroup::hsl}},
        {"a curve knot", [](LookRecipe&, LookAdjustments& a) { a.curves.blue[2] = 0.6; }, {SyncGroup::curve}},
        {"grade hues and balance only", [](LookRecipe&, LookAdjustments& a) {
             a.grading.shadowHue = 10;
             a.grading.balance = 20;
         }, {}},
        {"grade amount", [](LookRecipe&, LookAdjustments& a) { a.grading.highlightAmount = 5; }, {SyncGroup::grade}},
        {"halation set to 0", [](LookRecipe&, LookAdjustments& a) { a.halation = 0; }, {SyncGroup::effects}},
        {"whites", [](LookRecipe&, LookAdjustments& a) { a.whites = 12; }, {SyncGroup::detail}},
        {"denoise set", [](LookRecipe&, LookAdjustments& a) { a.denoise = DenoiseSettings{}; }, {SyncGroup::detail}},
        {"square frame", [](LookRecipe& r, LookAdjustments&) { r.aspect = FrameAspect::square; }, {SyncGroup::format}},
        {"full-frame crop", [](LookRecipe& r, LookAdjustments&) { r.crop = CropBox{0, 0, 1, 1, 0, 4, false}; }, {}},
        {"real crop", [](LookRecipe& r, LookAdjustments&) { r.crop = CropBox{0.1, 0, 0.8, 1, 0, 0, false}; },
         {SyncGroup::format}},
        {"aperture", [](LookRecipe& r, LookAdjustments&) { r.aperture = 2.8; }, {SyncGroup::depth}},
        {"an empty mask list", [](LookRecipe&, LookAdjustments& a) { a.masks = std::vector<UserMask>{}; }, {}},
        {"one mask", [](LookRecipe&, LookAdjustments& a) { a.masks = std::vector<UserMask>{UserMask{}}; },
         {SyncGroup::masks}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookRecipe r = uneditedForTest();
        LookAdjustments a;
        c.change(r, a);
        r.adjustments = a;  // stored even when neutral: the test must not depend on absence
        // Checking every group, not just the expected one, shows that a change doesn't leak into
        // another group.
        for (SyncGroup g : kAllSyncGroups) EXPECT_EQ(holdsEdit(g, r), c.edited.contains(g)) << rawValue(g);
    }
}

TEST(SyncGroupTest, SetResolvedAdjustmentsStoresNeutralAsAbsent) {
    LookRecipe r;
    LookAdjustments a;
    a.contrast = 10;
    setResolvedAdjustments(r, a);
    ASSERT_TRUE(r.adjustments);
    EXPECT_EQ(r.adjustments->contrast, 10);
    a.contrast = 0;
    setResolvedAdjustments(r, a);
    EXPECT_EQ(r.adjustments, std::nullopt);
    // Turning one band away from 0 brings the adjustments back after they were absent, so the rule
    // looks at nested values as well as the plain sliders.
    a.hsl.hue[0] = 1;
    setResolvedAdjustments(r, a);
    EXPECT_TRUE(r.adjustments);
}

TEST(SyncGroupTest, Summary) {
    setTextLocale("en_US");
    LookRecipe unedited;
    unedited.look = PhotoLook::natural;
    // The natural look is named without a strength number, unlike HDR 60 below.
    EXPECT_EQ(settingsSummary(unedited, defaultSyncGroups()), "Natural");
    // A selected format names the frame even when it was left at its default, whereas light, depth
    // and masks stay silent without an edit.
    EXPECT_EQ(settingsSummary(unedited, {SyncGroup::format}), "Mini");
    EXPECT_EQ(settingsSummary(unedited, {}), "No edits");
    EXPECT_EQ(settingsSummary(unedited, {SyncGroup::light, SyncGroup::depth, SyncGroup::masks}), "No edits");

    LookRecipe r;
    r.look = PhotoLook::hdr;
    r.strength = 0.6;
    r.exposure = 0.5;
    r.crop = CropBox{0.1, 0, 0.8, 1, 0, 0, false};
    r.aperture = 2.8;
    r.adjustments = LookAdjustments{};
    r.adjustments->masks = std::vector<UserMask>{UserMask{}};
    const SyncGroupSet all(kAllSyncGroups.begin(), kAllSyncGroups.end());
    // The strength 0.6 is shown as 60, and the crop takes the place of the frame name. Selected
    // groups without an edit, such as color or curve, add no part and no separator.
    EXPECT_EQ(settingsSummary(r, all), "HDR 60 \u00B7 Light \u00B7 Crop \u00B7 f/2.8 \u00B7 Masks (1)");

    r.crop = CropBox{0, 0, 1, 1, 0, 4, false};  // four quarter turns normalise to none
    r.aperture = 8;
    r.strength = 0.125;  // 12.5 rounds away from zero
    // A crop that is set but covers everything is called Full frame, not Mini as when no crop is
    // set. The whole aperture 8 is shown without a decimal.
    EXPECT_EQ(settingsSummary(r, {SyncGroup::film, SyncGroup::format, SyncGroup::depth}),
              "HDR 13 \u00B7 Full frame \u00B7 f/8");
    // Shown with one decimal, 5.65 becomes 5.7, and the German locale writes it with a comma.
    r.aperture = 5.65;
    setTextLocale("de_DE");
    EXPECT_EQ(settingsSummary(r, {SyncGroup::depth}), "f/5,7");
    // The locale stays in force until the next call, so German would otherwise carry over into
    // later checks.
    setTextLocale("");

    LookRecipe graded;
    graded.look = PhotoLook::natural;
    graded.adjustments = LookAdjustments{};
    // A hue without an amount is no edit, so grade adds nothing, while halation counts because it
    // is set. This matches the rules of holdsEdit.
    graded.adjustments->grading.shadowHue = 30;
    graded.adjustments->halation = 0;
    EXPECT_EQ(settingsSummary(graded, {SyncGroup::grade, SyncGroup::effects}), "Effects");
}

}  // namespace
}  // namespace quorvel
