/*
 * Pins down the built-in table of professional presets and how one is applied to an existing
 * recipe. The first test checks rules that hold across the whole table and the lookup by id, the
 * second compares chosen values, and the third applies each preset to a heavily edited recipe.
 * Together they fix the split that apply must keep: look, strength, exposure and tone come from
 * the preset, while framing, flash, aperture, heal spots and masks stay with the photo.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/ProfessionalPreset.hpp"

namespace quorvel {
namespace {

TEST(ProfessionalPresetTest, TableAndLookup) {
    const auto all = ProfessionalPreset::all();
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front().id, "cinema");
    EXPECT_EQ(all.back().id, "selenium");
    std::set<std::string> ids;
    // An entry must stay free of settings that belong to a single photo, and its adjustments must
    // differ from the default, or it would change little beyond look and strength.
    for (const ProfessionalPreset& p : all) {
        ids.insert(p.id);
        const LookRecipe& r = p.recipe;
        EXPECT_EQ(r.exposure, 0) << p.id;
        EXPECT_EQ(r.aspect, FrameAspect::native) << p.id;
        EXPECT_FALSE(r.aperture || r.crop) << p.id;
        ASSERT_TRUE(r.adjustments) << p.id;
        EXPECT_NE(*r.adjustments, LookAdjustments::defaultValue()) << p.id;
        EXPECT_EQ(r.adjustments->sharpening, 0) << p.id;
        EXPECT_FALSE(r.adjustments->denoise || r.adjustments->masks) << p.id;
    }
    // A set drops duplicates, so 18 ids from 18 entries means that none is used twice.
    EXPECT_EQ(ids.size(), 18u);

    // Lookup goes by id, not by display name, and is case-sensitive; an id outside the table gives
    // a null pointer.
    ASSERT_TRUE(ProfessionalPreset::preset("mono"));
    EXPECT_EQ(ProfessionalPreset::preset("mono")->name, "Press Mono");
    EXPECT_EQ(ProfessionalPreset::preset("Mono"), nullptr);
    EXPECT_EQ(ProfessionalPreset::preset("sepia"), nullptr);
}

TEST(ProfessionalPresetTest, SpotChecks) {
    // Dereferences the lookup unchecked, so an id used below must exist in the table. The
    // references kept from it also need preset() to point at storage that outlives the call.
    const auto get = [](const char* id) -> const ProfessionalPreset& { return *ProfessionalPreset::preset(id); };
    const ProfessionalPreset& tokyo = get("tokyoRain");
    EXPECT_EQ(tokyo.name, "Tokyo Rain");
    EXPECT_EQ(tokyo.subtitle, "Wet asphalt, cyan shadows, neon halation");
    EXPECT_EQ(tokyo.recipe.look, PhotoLook::afterhours);
    EXPECT_EQ(tokyo.recipe.strength, 0.68);
    const LookAdjustments& t = *tokyo.recipe.adjustments;
    EXPECT_EQ(t.highlights, -40);
    EXPECT_EQ(t.vignette, 18);
    // In order: shadow hue 195 at amount 16, highlight hue 36 at amount 10, balance 0.
    EXPECT_EQ(t.grading, (ColorGrading{195, 16, 36, 10, 0}));
    EXPECT_EQ(t.halation, 52.0);
    EXPECT_EQ(t.bloom, 34.0);
    // These are the outputs at inputs 0, 0.25, 0.5, 0.75 and 1: black is lifted to 0.02 and white
    // lowered to 0.97.
    EXPECT_EQ(t.curves.master, (std::vector<double>{0.02, 0.21, 0.49, 0.76, 0.97}));
    EXPECT_EQ(t.curves.blue, (std::vector<double>{0.04, 0.27, 0.5, 0.74, 0.98}));
    EXPECT_EQ(t.curves.red, ToneCurves::identityCurve());
    EXPECT_EQ(t.hsl.saturation, (std::vector<double>{18, 10, 0, -20, 24, 14, 0, 0}));

    const LookAdjustments& atelier = *get("atelier").recipe.adjustments;
    EXPECT_EQ(atelier.whites, 6);
    EXPECT_EQ(atelier.grain, 6);
    EXPECT_EQ(atelier.halation, std::nullopt);
    EXPECT_EQ(atelier.bloom, 22.0);

    const LookAdjustments& terracotta = *get("terracotta").recipe.adjustments;
    EXPECT_EQ(terracotta.saturation, -8);
    EXPECT_EQ(terracotta.hsl.luminance, (std::vector<double>{-6, -4, 0, -14, 0, -8, 0, 0}));
    EXPECT_EQ(get("heritage").name, "Heritage 64");
    EXPECT_EQ(get("heritage").recipe.adjustments->curves.red, (std::vector<double>{0, 0.25, 0.52, 0.77, 1}));
    EXPECT_EQ(get("overcast").recipe.adjustments->grading.highlightHue, 210);
    EXPECT_EQ(get("selenium").recipe.adjustments->grading.balance, 10);
    EXPECT_EQ(get("cinema").recipe.adjustments->hsl.hue, HSLAdjustments::zeroBands());
}

TEST(ProfessionalPresetTest, ApplyKeepsGeometryAndMasks) {
    LookRecipe target;
    target.look = PhotoLook::neon;
    target.exposure = 1.2;
    target.aspect = FrameAspect::wide;
    target.flash = FlashMode::fill;
    target.gel = FlashGel::magenta;
    target.aperture = 2.8;
    target.crop = CropBox{0.1, 0.1, 0.5, 0.5, 0, 0, false};
    target.healSpots = {HealSpot{0.2, 0.2, 0.05, 0.1, 0}, HealSpot{0.6, 0.6, 0.05, -0.1, 0}};
    target.adjustments = LookAdjustments{};
    // Denoise, halation and contrast are set so that the loop can show them being replaced; of the
    // target's adjustments, just the masks are kept.
    target.adjustments->denoise = DenoiseSettings{DenoiseMode::manual, 70};
    target.adjustments->halation = 40;
    target.adjustments->contrast = 55;
    target.adjustments->masks = std::vector<UserMask>{UserMask{}};

    for (const ProfessionalPreset& p : ProfessionalPreset::all()) {
        const LookRecipe r = p.apply(target);
        EXPECT_EQ(r.look, p.recipe.look) << p.id;
        EXPECT_EQ(r.strength, p.recipe.strength) << p.id;
        EXPECT_EQ(r.exposure, 0) << p.id;
        EXPECT_EQ(r.aspect, FrameAspect::wide) << p.id;
        EXPECT_EQ(r.flash, FlashMode::fill) << p.id;
        EXPECT_EQ(r.gel, FlashGel::magenta) << p.id;
        EXPECT_EQ(r.aperture, 2.8) << p.id;
        EXPECT_EQ(r.crop, target.crop) << p.id;
        EXPECT_EQ(r.healSpots, target.healSpots) << p.id;
        ASSERT_TRUE(r.adjustments) << p.id;
        // Comparing the whole struct catches leftovers: the target's contrast of 55 and manual
        // denoise of 70 must not show up in the result.
        LookAdjustments expected = *p.recipe.adjustments;
        expected.masks = target.adjustments->masks;
        EXPECT_EQ(*r.adjustments, expected) << p.id;  // no denoise, the preset's halation
    }

    LookRecipe unedited;
    unedited.look = PhotoLook::natural;
    const LookRecipe documentary = ProfessionalPreset::preset("documentary")->apply(unedited);
    EXPECT_EQ(documentary.look, PhotoLook::natural);
    // With the natural look at strength 0, this preset works through its adjustments, so the
    // result must still differ from the recipe it was applied to.
    EXPECT_EQ(documentary.strength, 0);
    EXPECT_NE(documentary, unedited);
    const LookRecipe mono = ProfessionalPreset::preset("mono")->apply(unedited);
    EXPECT_EQ(mono.adjustments->saturation, -100);
    EXPECT_EQ(mono.adjustments->vibrance, 0);
    EXPECT_EQ(mono.adjustments->masks, std::nullopt);
}

}  // namespace
}  // namespace quorvel
