/*
 * Guards the table of looks and what is derived from it: raw values, labels, default strengths,
 * the split into current and legacy films, siblings, the dial selection and film textures. A
 * look's texture starts from fixed full-strength values, is scaled by the strength, and is then
 * combined with the adjustments when a recipe asks for it. The counts are exact, so adding or
 * removing a look means updating them here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "model/LookRecipe.hpp"
#include "model/PhotoLook.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

TEST(PhotoLookTest, TableHasFiftySixLooksWithUniqueRawValues) {
    ASSERT_EQ(allPhotoLooks().size(), 56u);
    std::set<std::string_view> raws;
    for (PhotoLook look : allPhotoLooks()) {
        raws.insert(rawValue(look));
        EXPECT_EQ(photoLookFromRaw(rawValue(look)), look);
    }
    // A set drops duplicates, so a size of 56 after 56 inserts means that no two looks share a raw
    // value.
    EXPECT_EQ(raws.size(), 56u);
    EXPECT_EQ(allPhotoLooks().front(), PhotoLook::natural);
    EXPECT_EQ(allPhotoLooks().back(), PhotoLook::afterhours);
    EXPECT_EQ(photoLookFromRaw("tealnight"), PhotoLook::tealNight);
    EXPECT_EQ(photoLookFromRaw("tealNight"), std::nullopt);
    EXPECT_EQ(photoLookFromRaw(""), std::nullopt);
}

TEST(PhotoLookTest, SpotRowsMatchTheLookTable) {
    struct Row {
        PhotoLook look;
        std::string_view raw, name, tagline;
        double strength;
    };
    // The rows are literal copies of the expected texts, checked exactly, so a changed label or
    // default strength shows up as a failure here.
    const Row rows[] = {
        {PhotoLook::natural, "natural", "Natural", "No look · the photo as captured", 0.6},
        {PhotoLook::auto_, "auto", "Auto", "Picks the film from the scene", 0.6},
        {PhotoLook::hdr, "hdr", "HDR", "Open shadows · held highlights · crisp detail", 0.5},
        {PhotoLook::neon, "neon", "Neon", "Night city · magenta and cyan", 0.65},
        {PhotoLook::instant, "instant", "Instant", "Instant print · cream highlights, teal shadows", 0.8},
        {PhotoLook::monograph, "monograph", "Monograph", "Press film · hard, grainy black and white", 0.75},
        {PhotoLook::cinema, "cinema", "Cinema", "Rich color · gentle highlights", 0.6},
        {PhotoLook::grain3200, "grain3200", "Grain 3200", "Gritty high-speed monochrome", 0.6},
        {PhotoLook::studioGrey, "studiogrey", "Studio Grey", "Calmer background · soft key light", 0.6},
        {PhotoLook::corvane, "corvane", "Corvane", "Darker background · dramatic side light", 0.6},
        {PhotoLook::goldenPortrait, "goldenportrait", "Golden Portrait", "Soft highlights, protected skin", 0.8},
        {PhotoLook::nightNeon, "nightneon", "Night Neon", "Held highlights, teal-amber split", 0.75},
        {PhotoLook::afterhours, "afterhours", "Afterhours", "Night film · cool city, glowing lamps", 0.8},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rawValue(r.look), r.raw);
        EXPECT_EQ(displayName(r.look), r.name);
        EXPECT_EQ(tagline(r.look), r.tagline);
        EXPECT_EQ(defaultStrength(r.look), r.strength) << r.raw;
    }
}

TEST(PhotoLookTest, CurrentFilmsAndPicking) {
    ASSERT_EQ(currentFilms().size(), 25u);
    EXPECT_EQ(currentFilms()[0], PhotoLook::auto_);
    EXPECT_EQ(currentFilms()[24], PhotoLook::corvane);
    int legacy = 0;
    for (PhotoLook look : allPhotoLooks()) {
        // The bool adds 0 or 1. The 31 legacy films leave 25 of the 56 looks, the same number as
        // currentFilms() holds.
        legacy += isLegacyFilm(look);
        // With an empty set as second argument, legacy status alone decides whether a look can be
        // picked.
        EXPECT_EQ(isPickable(look, {}), !isLegacyFilm(look));
    }
    EXPECT_EQ(legacy, 31);
    for (PhotoLook look : {PhotoLook::auto_, PhotoLook::natural, PhotoLook::corvane}) EXPECT_FALSE(isLegacyFilm(look));
    for (PhotoLook look : {PhotoLook::cinema, PhotoLook::grain3200}) EXPECT_TRUE(isLegacyFilm(look));
    EXPECT_FALSE(isPickable(PhotoLook::hdr, {PhotoLook::hdr}));

    // Riviera and honey point at each other, while gallery is its own sibling, so callers get a
    // look back even where there is no partner.
    EXPECT_EQ(sibling(PhotoLook::riviera), PhotoLook::honey);
    EXPECT_EQ(sibling(PhotoLook::honey), PhotoLook::riviera);
    EXPECT_EQ(sibling(PhotoLook::instant), PhotoLook::kiosk);
    EXPECT_EQ(sibling(PhotoLook::gallery), PhotoLook::gallery);
    // Moving from a current film to its sibling must never land on a legacy one.
    for (PhotoLook look : currentFilms()) EXPECT_FALSE(isLegacyFilm(sibling(look)));
}

TEST(PhotoLookTest, LooksToAvoid) {
    // No list and an empty list mean different things: the first gives the nine defaults, the
    // second gives an empty set.
    EXPECT_EQ(dialFilms(std::nullopt), defaultDialFilms());
    EXPECT_EQ(defaultDialFilms().size(), 9u);
    // Unknown names are skipped without an error, and auto and natural are filtered out, so only
    // neon remains of the three.
    EXPECT_EQ(dialFilms(std::vector<std::string>{"neon", "no-such-film", "auto"}), PhotoLookSet{PhotoLook::neon});
    EXPECT_TRUE(dialFilms(std::vector<std::string>{}).empty());
    EXPECT_TRUE(dialFilms(std::vector<std::string>{"natural"}).empty());

    // The overload that reads the stored setting follows the same rules: an unset key gives the
    // defaults, while a stored empty list stays empty.
    InMemoryUserDefaults defaults;
    EXPECT_EQ(dialFilms(defaults), defaultDialFilms());
    defaults.setStringList("dialFilms.v3", {"neon", "no-such-film", "auto"});
    EXPECT_EQ(dialFilms(defaults), PhotoLookSet{PhotoLook::neon});
    defaults.setStringList("dialFilms.v3", {});
    EXPECT_TRUE(dialFilms(defaults).empty());
}

TEST(PhotoLookTest, TextureOfALookScalesGlowAndGrainOnly) {
    // Full grain for this look is 45, so a strength of 0.5 gives 22.5. The last three values
    // describe the grain's character and are not scaled.
    EXPECT_EQ(filmTexture(PhotoLook::monograph, 0.5), (FilmTexture{0, 0, 22.5, 3, 0.8, 0}));
    // Strength is held to 0 to 1, so 1.7 gives the full 45 and -1 gives 0. NaN is taken as 0.6,
    // since 45 * 0.6 = 27, and not as this look's own default of 0.75.
    EXPECT_EQ(filmTexture(PhotoLook::monograph, 1.7).grain, 45);
    EXPECT_DOUBLE_EQ(filmTexture(PhotoLook::monograph, std::nan("")).grain, 27);
    EXPECT_EQ(filmTexture(PhotoLook::monograph, -1).grain, 0);
    EXPECT_EQ(filmTexture(PhotoLook::afterhours, 1), (FilmTexture{45, 30, 24, 2.6, 0.7, 0.3}));
    EXPECT_EQ(filmTexture(PhotoLook::grain3200, 1), (FilmTexture{0, 0, 79, 4.5, 0.95, 0}));
}

TEST(PhotoLookTest, TextureOfARecipe) {
    LookRecipe r;
    r.look = PhotoLook::neon;
    r.strength = 0.65;
    EXPECT_EQ(r.filmTexture(), filmTexture(PhotoLook::neon, 0.65));

    LookAdjustments a;
    a.halation = 0;
    a.grain = 10;
    r.adjustments = a;
    const FilmTexture t = r.filmTexture();
    EXPECT_EQ(t.halation, 0);
    // The adjustments carry no bloom, so the look's own applies: 40 * 0.65 = 26. The grain slider
    // is added to the look's scaled grain: 16 * 0.65 + 10 = 20.4. Halation is present in the
    // adjustments, so its 0 replaces the look's value.
    EXPECT_DOUBLE_EQ(t.bloom, 26);
    EXPECT_DOUBLE_EQ(t.grain, 20.4);
    EXPECT_EQ(t.grainSize, 2.4);

    r.adjustments->bloom = 80;  // replaces, not scaled by the strength
    EXPECT_EQ(r.filmTexture().bloom, 80);
}

}  // namespace
}  // namespace quorvel
