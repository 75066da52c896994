#pragma once
// The 56 film looks a recipe can name. `natural` is no look at all and `auto_` (stored as
// "auto") asks the automatic film choice to pick one; 25 looks are the current films that
// pickers offer, the rest are older looks that recipes may still name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/FilmTexture.hpp"

namespace quorvel {

class UserDefaults;

enum class PhotoLook : std::uint8_t {
    natural, auto_, cover, portrait, blockbuster, prestige, atlas, billboard, hdr, postcard,
    neon, riviera, monograph, instant, gallery, everyday, golden, expired, summer, pastel,
    chrome, vivid, slide, cinema, amber, nocturne, bleach, tealNight, tungsten, cross,
    matte, drama, punch, grit, glow, moody, silver, noir, grain3200, sepia,
    cyanotype, studioGrey, lowKey, highKey, corvane, goldenPortrait, streetChrome, nightNeon, warmAmbient, alpineVista,
    silverMono, linen, honey, kiosk, mint, afterhours,
};

using PhotoLookSet = std::unordered_set<PhotoLook>;

// User default holding the raw values of the looks the automatic film choice avoids.
inline constexpr std::string_view kDialFilmsDefaultsKey = "dialFilms.v3";

// All 56 looks in declaration order.
std::span<const PhotoLook> allPhotoLooks();

// The case name in lower case ("tealnight").
std::string_view rawValue(PhotoLook look);
std::optional<PhotoLook> photoLookFromRaw(std::string_view raw);

std::string_view displayName(PhotoLook look);
std::string_view tagline(PhotoLook look);
// The strength a recipe gets when this look is chosen.
double defaultStrength(PhotoLook look);

// The 25 looks pickers offer, in picker order.
std::span<const PhotoLook> currentFilms();
// `auto_` and `natural`.
const PhotoLookSet& neutralLooks();
// The nine looks avoided when the user has stored no choice.
const PhotoLookSet& defaultDialFilms();

bool isLegacyFilm(PhotoLook look);
// A current film that is not in `excluding`.
bool isPickable(PhotoLook look, const PhotoLookSet& excluding);
// The nearest alternative of a look the user wants to avoid; the look itself when it has none.
PhotoLook sibling(PhotoLook look);

// The looks to avoid from the stored list of raw values (absent: the default set); names that
// match no look are dropped and the neutral looks are never in the result.
PhotoLookSet dialFilms(const std::optional<std::vector<std::string>>& stored);
// The same, reading "dialFilms.v3" anew on every call.
PhotoLookSet dialFilms(const UserDefaults& defaults);

// The look's own texture at a strength (clamped to 0...1; non-finite counts as 0.6).
FilmTexture filmTexture(PhotoLook look, double strength);

}  // namespace quorvel
