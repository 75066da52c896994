/*
 * Holds the catalogue of film looks and answers questions about them: names, default strength,
 * texture, related film and which ones the dial offers. One compile-time table carries a row per
 * look, and the lookups index it directly by enum value, so its order has to match the enum;
 * assertions check this. Parsing a raw name goes through a second table derived from the same
 * rows. A shorter list marks the current films, and looks outside it count as legacy yet keep
 * their rows, so old recipes still decode and render with their texture.
 */
#include "model/PhotoLook.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/base/RawValueTable.hpp"
#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {
namespace {

// One look's constant data. The views refer to string literals, so they can be handed out freely
// without copying.
struct LookRow {
    PhotoLook look;
    // This name is what recipes and the stored dial list contain. Changing it makes fromJson
    // refuse recipes saved with the old one. It can differ from the enumerator, as with auto_ and
    // "auto" or tealNight and "tealnight".
    std::string_view raw;
    std::string_view displayName;
    std::string_view tagline;
    // A fraction of full strength, from 0.5 for hdr up to 0.8 in this table.
    double defaultStrength;
    // filmTexture scales a copy of it; the row itself stays constant.
    FilmTexture texture;  // at full strength
};

// A new look needs its enumerator and its row at the same position, and the asserted count below
// raised. To be offered as a current film it must also join kCurrentFilms.
constexpr LookRow kLooks[] = {
    {PhotoLook::natural, "natural", "Natural", "No look · the photo as captured", 0.6, {0, 0, 0, 2, 0.5, 0}},
    {PhotoLook::auto_, "auto", "Auto", "Picks the film from the scene", 0.6, {0, 0, 0, 2, 0.5, 0}},
    {PhotoLook::cover, "cover", "Cover", "Magazine cover · luminous skin, glossy", 0.7, {0, 45, 3, 1.4, 0.3, 0.08}},
    {PhotoLook::portrait, "portrait", "Portrait", "Editorial portrait · warm skin, calm background", 0.7, {4, 35, 5, 1.6, 0.35, 0.1}},
    {PhotoLook::blockbuster, "blockbuster", "Blockbuster", "Film poster · teal and gold, true blacks", 0.7, {12, 6, 10, 2.2, 0.6, 0.2}},
    {PhotoLook::prestige, "prestige", "Prestige", "Prestige drama · muted green-gold", 0.7, {6, 0, 18, 2.4, 0.65, 0.12}},
    {PhotoLook::atlas, "atlas", "Atlas", "Documentary · dense, rich colour", 0.7, {4, 0, 12, 2, 0.6, 0.15}},
    {PhotoLook::billboard, "billboard", "Billboard", "Advertising · electric colour, crisp", 0.6, {0, 0, 3, 1.3, 0.3, 0.08}},
    {PhotoLook::hdr, "hdr", "HDR", "Open shadows · held highlights · crisp detail", 0.5, {0, 0, 3, 1.3, 0.3, 0.08}},
    {PhotoLook::postcard, "postcard", "Postcard", "Vacation · blue skies, lush colour, sun", 0.7, {0, 0, 3, 1.3, 0.3, 0.08}},
    {PhotoLook::neon, "neon", "Neon", "Night city · magenta and cyan", 0.65, {18, 40, 16, 2.4, 0.65, 0.3}},
    {PhotoLook::riviera, "riviera", "Riviera", "Vintage travel · sun-faded warmth", 0.7, {8, 30, 29, 2.6, 0.6, 0.25}},
    {PhotoLook::monograph, "monograph", "Monograph", "Press film · hard, grainy black and white", 0.75, {0, 0, 45, 3, 0.8, 0}},
    {PhotoLook::instant, "instant", "Instant", "Instant print · cream highlights, teal shadows", 0.8, {6, 25, 20, 3, 0.55, 0.25}},
    {PhotoLook::gallery, "gallery", "Gallery", "Gallery print · airy, pale, mint", 0.6, {0, 15, 7, 1.8, 0.4, 0.1}},
    {PhotoLook::everyday, "everyday", "Everyday", "Clean colour · a little warmth", 0.6, {0, 0, 5, 1.8, 0.35, 0.15}},
    {PhotoLook::golden, "golden", "Golden", "Late-sun warmth", 0.6, {8, 10, 8, 2, 0.45, 0.18}},
    {PhotoLook::expired, "expired", "Expired", "Faded · shifted colour", 0.6, {10, 8, 22, 3.2, 0.75, 0.4}},
    {PhotoLook::summer, "summer", "Summer", "Bright · saturated warmth", 0.6, {0, 0, 5, 1.8, 0.35, 0.15}},
    {PhotoLook::pastel, "pastel", "Pastel", "Airy · lifted · soft colour", 0.6, {0, 0, 5, 1.8, 0.35, 0.15}},
    {PhotoLook::chrome, "chrome", "Chrome", "Muted colour · firm contrast", 0.6, {0, 0, 6, 1.5, 0.55, 0.08}},
    {PhotoLook::vivid, "vivid", "Vivid", "Punchy saturation", 0.6, {0, 0, 6, 1.5, 0.55, 0.08}},
    {PhotoLook::slide, "slide", "Slide", "Deep colour · cool shadows", 0.6, {0, 0, 6, 1.5, 0.55, 0.08}},
    {PhotoLook::cinema, "cinema", "Cinema", "Rich color · gentle highlights", 0.6, {22, 12, 14, 2.2, 0.6, 0.22}},
    {PhotoLook::amber, "amber", "Amber", "Warm light · inviting tones", 0.6, {8, 10, 8, 2, 0.45, 0.18}},
    {PhotoLook::nocturne, "nocturne", "Nocturne", "Cool shadows · deeper mood", 0.6, {22, 12, 14, 2.2, 0.6, 0.22}},
    {PhotoLook::bleach, "bleach", "Bleach", "Bleach bypass · silvery, contrasty", 0.6, {4, 0, 14, 2.6, 0.7, 0.1}},
    {PhotoLook::tealNight, "tealnight", "Teal Night", "Teal shadows · warm skin", 0.6, {22, 12, 14, 2.2, 0.6, 0.22}},
    {PhotoLook::tungsten, "tungsten", "Tungsten", "Cool, night-lit balance", 0.6, {22, 12, 14, 2.2, 0.6, 0.22}},
    {PhotoLook::cross, "cross", "Cross", "Cross-processed colour", 0.6, {10, 8, 22, 3.2, 0.75, 0.4}},
    {PhotoLook::matte, "matte", "Matte", "Lifted blacks · quiet colour", 0.6, {4, 0, 14, 2.6, 0.7, 0.1}},
    {PhotoLook::drama, "drama", "Drama", "Deep local contrast · dark corners", 0.6, {5, 0, 10, 2.2, 0.65, 0.12}},
    {PhotoLook::punch, "punch", "Punch", "Vivid and crisp", 0.6, {5, 0, 10, 2.2, 0.65, 0.12}},
    {PhotoLook::grit, "grit", "Grit", "Cool, structured, grainy", 0.6, {4, 0, 57, 3.2, 0.85, 0.05}},
    {PhotoLook::glow, "glow", "Glow", "Warm highlight bloom", 0.6, {10, 38, 8, 2, 0.4, 0.15}},
    {PhotoLook::moody, "moody", "Moody", "Low-key · muted · quiet", 0.6, {4, 0, 14, 2.6, 0.7, 0.1}},
    {PhotoLook::silver, "silver", "Silver", "Monochrome · tonal separation", 0.6, {0, 0, 18, 2.2, 0.65, 0}},
    {PhotoLook::noir, "noir", "Noir", "Hard monochrome contrast", 0.6, {0, 0, 18, 2.2, 0.65, 0}},
    {PhotoLook::grain3200, "grain3200", "Grain 3200", "Gritty high-speed monochrome", 0.6, {0, 0, 79, 4.5, 0.95, 0}},
    {PhotoLook::sepia, "sepia", "Sepia", "Warm-toned monochrome", 0.6, {0, 0, 18, 2.2, 0.65, 0}},
    {PhotoLook::cyanotype, "cyanotype", "Cyanotype", "Blue-print monochrome", 0.6, {0, 0, 18, 2.2, 0.65, 0}},
    {PhotoLook::studioGrey, "studiogrey", "Studio Grey", "Calmer background · soft key light", 0.6, {0, 0, 18, 1.4, 0.35, 0.08}},
    {PhotoLook::lowKey, "lowkey", "Low Key", "Darker background · single side light", 0.6, {0, 0, 18, 1.4, 0.35, 0.08}},
    {PhotoLook::highKey, "highkey", "High Key", "Brighter background · bright, even light", 0.6, {0, 0, 18, 1.4, 0.35, 0.08}},
    {PhotoLook::corvane, "corvane", "Corvane", "Darker background · dramatic side light", 0.6, {0, 0, 18, 1.4, 0.35, 0.08}},
    {PhotoLook::goldenPortrait, "goldenportrait", "Golden Portrait", "Soft highlights, protected skin", 0.8, {6, 18, 11, 1.8, 0.4, 0.12}},
    {PhotoLook::streetChrome, "streetchrome", "Street Chrome", "Chrome · muted colour, firm shadows", 0.8, {6, 4, 20, 2.2, 0.65, 0.15}},
    {PhotoLook::nightNeon, "nightneon", "Night Neon", "Held highlights, teal-amber split", 0.75, {22, 42, 29, 2.8, 0.7, 0.32}},
    {PhotoLook::warmAmbient, "warmambient", "Warm Ambient", "Clean whites, rich reds, espresso shadows", 0.8, {10, 24, 18, 2, 0.5, 0.2}},
    {PhotoLook::alpineVista, "alpinevista", "Alpine Vista", "Cobalt skies, emerald foliage", 0.8, {0, 6, 7, 1.5, 0.4, 0.08}},
    {PhotoLook::silverMono, "silvermono", "Silver Mono", "Smooth, fine-grain black and white", 0.8, {0, 15, 10, 1.6, 0.4, 0}},
    {PhotoLook::linen, "linen", "Linen", "Soft portrait film · warm, pastel, gentle", 0.8, {5, 14, 12, 1.8, 0.4, 0.12}},
    {PhotoLook::honey, "honey", "Honey", "Holiday film · golden yellows, rich reds", 0.8, {10, 12, 16, 2.2, 0.5, 0.2}},
    {PhotoLook::kiosk, "kiosk", "Kiosk", "Drugstore film · green shadows, deep reds", 0.8, {8, 6, 18, 2.4, 0.65, 0.2}},
    {PhotoLook::mint, "mint", "Mint", "Cool pastel film · mint greens, pale skies", 0.8, {0, 20, 10, 1.8, 0.4, 0.1}},
    {PhotoLook::afterhours, "afterhours", "Afterhours", "Night film · cool city, glowing lamps", 0.8, {45, 30, 24, 2.6, 0.7, 0.3}},
};
constexpr std::size_t kLookCount = std::size(kLooks);
// Written out as a number so that a row added or lost by accident stops the build.
static_assert(kLookCount == 56);

// Runs at compile time. If the first two rows were swapped, row 0 would hold auto_, whose value is
// 1, and the build would fail.
constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < kLookCount; ++i)
        if (static_cast<std::size_t>(kLooks[i].look) != i) return false;
    return true;
}
static_assert(rowsInDeclarationOrder());

// No search and no bounds check: the value must be a real enumerator with a row, otherwise the
// index leaves the table.
const LookRow& row(PhotoLook look) { return kLooks[static_cast<std::size_t>(look)]; }

// Built from the look and raw columns, so listing and parsing follow the rows without a second
// list to maintain.
constexpr auto kLookRaw = RawValueTable<PhotoLook, kLookCount>::fromRows(kLooks, &LookRow::look, &LookRow::raw);

using L = PhotoLook;
// The order here is the order currentFilms hands out, and it differs from the enum's. Keep the
// size equal to the number of entries: with too few the array would still compile and fill up with
// value 0, which is natural.
constexpr std::array<PhotoLook, 25> kCurrentFilms{
    L::auto_,      L::natural, L::cover,    L::linen,      L::honey,   L::kiosk,     L::streetChrome,
    L::postcard,   L::blockbuster, L::afterhours, L::instant, L::monograph, L::mint, L::silverMono,
    L::portrait,   L::hdr,     L::billboard, L::neon,      L::prestige, L::atlas,    L::riviera,
    L::studioGrey, L::lowKey,  L::highKey,  L::corvane,
};

}  // namespace

// The span views static data, so callers may keep it.
std::span<const PhotoLook> allPhotoLooks() { return kLookRaw.cases(); }

std::string_view rawValue(PhotoLook look) { return row(look).raw; }

// An unknown name gives nothing, and the callers choose what that means: recipe decoding fails,
// the dial list skips the entry.
std::optional<PhotoLook> photoLookFromRaw(std::string_view raw) { return kLookRaw.fromRaw(raw); }

std::string_view displayName(PhotoLook look) { return row(look).displayName; }
std::string_view tagline(PhotoLook look) { return row(look).tagline; }
double defaultStrength(PhotoLook look) { return row(look).defaultStrength; }

std::span<const PhotoLook> currentFilms() { return kCurrentFilms; }

// Built on first use, so it does not depend on the order in which other files' statics are
// initialised.
const PhotoLookSet& neutralLooks() {
    static const PhotoLookSet set{L::auto_, L::natural};
    return set;
}

// Used when no list is stored. Its nine looks are all current films and none is neutral, so
// dialFilms returns it unchanged.
const PhotoLookSet& defaultDialFilms() {
    static const PhotoLookSet set{L::mint, L::silverMono, L::portrait, L::hdr,    L::billboard,
                                  L::neon, L::prestige,   L::atlas,    L::riviera};
    return set;
}

// Legacy is defined by absence from the current list: golden has a row but no entry there, so it
// is legacy. The search is linear over 25 entries.
bool isLegacyFilm(PhotoLook look) {
    return std::find(kCurrentFilms.begin(), kCurrentFilms.end(), look) == kCurrentFilms.end();
}

// The excluded set narrows the current films further; leaving a legacy film out of it does not
// make that film pickable.
bool isPickable(PhotoLook look, const PhotoLookSet& excluding) {
    return !isLegacyFilm(look) && !excluding.contains(look);
}

// Gives the current film paired with a look. The relation is not symmetric: cover leads to linen,
// but linen leads to portrait. Others do go both ways, such as hdr with streetChrome and monograph
// with silverMono.
PhotoLook sibling(PhotoLook look) {
    switch (look) {
        case L::cover:
        case L::portrait: return L::linen;
        case L::blockbuster:
        case L::afterhours: return L::neon;
        case L::prestige:
        case L::atlas:
        case L::instant: return L::kiosk;
        case L::billboard:
        case L::riviera: return L::honey;
        case L::hdr: return L::streetChrome;
        case L::postcard: return L::mint;
        case L::neon: return L::afterhours;
        case L::monograph: return L::silverMono;
        case L::streetChrome: return L::hdr;
        case L::silverMono: return L::monograph;
        case L::linen: return L::portrait;
        case L::honey: return L::riviera;
        case L::kiosk: return L::atlas;
        case L::mint: return L::postcard;
        // Both neutral looks, the four studio looks (studioGrey, lowKey, highKey, corvane) and all
        // legacy films get themselves back, so a result equal to the argument means there is no
        // sibling.
        default: return look;
    }
}

// An absent list and an empty one differ: absent gives the default films, empty gives an empty
// set. A stored list of "neon", "neon", "auto" and an unknown name ends as neon alone, since the
// set merges duplicates, unknown names are skipped and neutral looks are removed.
PhotoLookSet dialFilms(const std::optional<std::vector<std::string>>& stored) {
    PhotoLookSet set;
    if (stored) {
        for (const auto& raw : *stored)
            if (auto look = photoLookFromRaw(raw)) set.insert(*look);
    } else {
        // Copies the shared default set, so the erasing below does not touch it.
        set = defaultDialFilms();
    }
    // Applies to stored lists as well, so a neutral look cannot reach the result even if it was
    // saved.
    for (PhotoLook neutral : neutralLooks()) set.erase(neutral);
    return set;
}

PhotoLookSet dialFilms(const UserDefaults& defaults) {
    // The optional is passed on as it is, which keeps the difference between no stored list and an
    // empty one.
    return dialFilms(defaults.getStringList(kDialFilmsDefaultsKey));
}

FilmTexture filmTexture(PhotoLook look, double strength) {
    // Recipes do not clamp their strength, so it happens here: 1.4 counts as 1 and -0.2 as 0. The
    // finite test comes first because std::clamp would let NaN through. Infinity also becomes 0.6,
    // not 1, and the look's own default strength plays no part.
    const double s = std::isfinite(strength) ? std::clamp(strength, 0.0, 1.0) : 0.6;
    FilmTexture t = row(look).texture;
    // These three amounts follow the strength, so a grain of 20 at 0.5 becomes 10. The other
    // texture values keep their full-strength setting, even at strength 0.
    t.halation *= s;
    t.bloom *= s;
    t.grain *= s;
    return t;
}

}  // namespace quorvel
