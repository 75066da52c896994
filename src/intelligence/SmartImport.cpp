// The smart-import analysis's measurements and the two ways to a result: the model's choice
// and the keyword rule.
#include "intelligence/SmartImport.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/text/UnicodeText.hpp"

namespace quorvel::SmartImport {

namespace {

// Turns a photo's measurements into a finished look, by one of two routes that end in the same
// place. resultFromChoice takes a preset that is already chosen, while fallbackResult first
// derives one from the trip's words through wordTokens, matchesKeywords and the ordered keyword
// table. Both apply the preset to the incoming recipe, overwrite its exposure, correct the
// highlights and hand over to finish, which adds the people mask and completes the summary.
// tonalStats supplies the brightness, contrast and clipped share that steer these corrections. The
// only state the calls share is the constant keyword table.
enum class Extra { none, darkWithoutPeople, people };

// A row is met by one of its keywords or by its extra condition alone, so a photo can get the
// preset without a matching word in the trip.
struct KeywordRow {
    std::vector<std::string_view> keywords;
    Extra extra;
    std::string_view presetID;
};

// First matching row wins; no row: "cinema".
const std::vector<KeywordRow>& keywordRows() {
    // Order is part of the rule: "Family beach" gives coastal, because that row is reached before
    // the portrait row that "family" would match. The local static is built once even when
    // analyses run in parallel, and the views point at string literals that live as long as the
    // program.
    static const std::vector<KeywordRow> rows{
        {{"monochrome", "black and white", "mono"}, Extra::none, "mono"},
        {{"desert", "dune", "sandstone"}, Extra::none, "desert"},
        {{"coast", "beach", "ocean", "sea", "island"}, Extra::none, "coastal"},
        {{"alpine", "mountain", "snow", "glacier"}, Extra::none, "alpine"},
        {{"night", "neon", "city lights"}, Extra::darkWithoutPeople, "night"},
        {{"portrait", "family", "wedding"}, Extra::people, "portrait"},
        {{"editorial", "fashion", "magazine"}, Extra::none, "editorial"},
        {{"documentary", "street", "journal"}, Extra::none, "documentary"},
        {{"golden hour", "sunset", "sunrise", "dusk", "amber"}, Extra::none, "goldenHour"},
        {{"tokyo", "rain", "rainy", "wet asphalt", "shinjuku"}, Extra::none, "tokyoRain"},
        {{"atelier", "linen", "minimal", "minimalist", "studio"}, Extra::none, "atelier"},
        {{"kodachrome", "heritage", "vintage", "retro", "slide film"}, Extra::none, "heritage"},
        {{"nordic", "pine", "forest", "fjord", "scandinavia"}, Extra::none, "nordic"},
        {{"amalfi", "mediterranean", "italy", "positano", "capri"}, Extra::none, "amalfi"},
        {{"terracotta", "clay", "ochre", "marrakech", "adobe"}, Extra::none, "terracotta"},
        {{"overcast", "fog", "foggy", "mist", "misty", "cloudy"}, Extra::none, "overcast"},
        {{"selenium", "fine art", "gallery print", "silver print"}, Extra::none, "selenium"},
    };
    return rows;
}

constexpr std::string_view kFallbackPresetID = "cinema";

double clippedExposure(double exposure, double clipped) {
    double e = std::isfinite(exposure) ? std::clamp(exposure, -kExposureLimit, kExposureLimit) : 0.0;
    if (clipped > kClippingShare && e > kClippingExposure) e = kClippingExposure;
    return e;
}

// Comes on top of the highlight change the caller has already made. The floor limits the sum: -45
// ends at -50, not -55.
void pullClippedHighlights(LookAdjustments& adjustments, double clipped) {
    if (clipped > kClippingShare)
        adjustments.highlights = std::max(adjustments.highlights + kClippingHighlightStep, kHighlightFloor);
}

// Appends a new people mask unless one is there; whether it did.
bool addPeopleMask(LookAdjustments& adjustments, double brightness) {
    std::vector<UserMask> masks = adjustments.masks.value_or(std::vector<UserMask>{});
    // Checked before anything is written, so an existing people mask keeps its own exposure and
    // clarity and the adjustments stay untouched.
    if (std::any_of(masks.begin(), masks.end(), [](const UserMask& m) { return m.kind == UserMaskKind::people; }))
        return false;
    UserMask mask;
    mask.kind = UserMaskKind::people;
    mask.exposure = brightness < kDarkPeople ? 0.18 : 0.08;
    mask.clarity = -8;
    masks.push_back(mask);
    adjustments.masks = std::move(masks);
    return true;
}

// The people mask (when people were found), the adjustments stored in the recipe, and the
// summary's people and warning sentences after `opening`.
SmartImportResult finish(LookRecipe recipe, LookAdjustments adjustments, std::string_view presetID,
                         std::string opening, const VisionStats& vision, double brightness) {
    std::string summary = std::move(opening);
    if (vision.people) {
        summary += addPeopleMask(adjustments, brightness) ? " People detected; an editable people mask was added."
                                                          : " People detected; the existing people mask was kept.";
    }
    if (vision.warning) summary += " Detection warning: " + *vision.warning + ".";
    // Tested only after the people mask has had its chance to be added, so that the mask is part
    // of what gets stored.
    if (adjustments.isDefault())
        recipe.adjustments.reset();
    else
        recipe.adjustments = std::move(adjustments);
    return {std::move(recipe), std::string(presetID), std::move(summary), vision.people};
}

}  // namespace

TonalStats tonalStats(const LanguageModelImage& thumbnail) {
    // The size match keeps the pixel loop inside the buffer, and positive dimensions keep the
    // divisor below above zero. Widening each factor before multiplying avoids int overflow.
    if (thumbnail.width <= 0 || thumbnail.height <= 0 ||
        thumbnail.rgba.size() != static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height) * 4)
        throw AnalysisError::unreadableImage();
    double sum = 0;
    double squares = 0;
    std::size_t clippedCount = 0;
    const std::uint8_t* p = thumbnail.rgba.data();
    const std::size_t n = thumbnail.rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const double luma = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
        sum += luma;
        squares += luma * luma;
        if (luma >= kClipLevel) ++clippedCount;
    }
    const double count = static_cast<double>(n);
    TonalStats stats;
    stats.brightness = sum / count;
    // The variance is the mean of the squares minus the square of the mean, which is why one pass
    // is enough. Half black and half white gives 0.5 - 0.25, so a contrast of 0.5. For a uniform
    // picture rounding can leave a tiny negative difference, and without the max the root would be
    // NaN.
    stats.contrast = std::sqrt(std::max(squares / count - stats.brightness * stats.brightness, 0.0));
    stats.clipped = static_cast<double>(clippedCount) / count;
    return stats;
}

SmartImportResult resultFromChoice(const ProfessionalPreset& preset, const OnDeviceIntelligence::SmartImportChoice& choice,
                                   const LookRecipe& recipe, const VisionStats& vision, const TonalStats& tones) {
    LookRecipe result = preset.apply(recipe);
    // Replaces whatever exposure the recipe has after the preset, so it has to follow apply.
    result.exposure = clippedExposure(choice.exposureOffset, tones.clipped);
    LookAdjustments adjustments = result.resolvedAdjustments();
    // A pull of zero or more changes nothing, one down to -30 is used as given, and a lower one
    // counts as -30. With highlights at 0, a pull of -45 gives -30, and the clipping step can then
    // take it to -40.
    const double pull = choice.highlightPull;
    if (pull < 0 && pull >= kHighlightPullLimit)
        adjustments.highlights = std::max(adjustments.highlights + pull, kHighlightFloor);
    else if (pull < kHighlightPullLimit)
        adjustments.highlights = std::max(adjustments.highlights + kHighlightPullLimit, kHighlightFloor);
    pullClippedHighlights(adjustments, tones.clipped);
    const std::string source = choice.usedVisualModel ? "On-device visual AI" : "On-device language model";
    return finish(std::move(result), std::move(adjustments), preset.id,
                  preset.name + " (" + source + "): " + choice.summary, vision, tones.brightness);
}

std::string fallbackPresetID(const TripContext& trip, bool people, double brightness) {
    // A space on both sides of every token lets a plain substring search find whole words: "sea"
    // is found in " north sea " but not in " season ".
    std::string padded = " ";
    for (const std::string& token : wordTokens(trip.name + " " + trip.description)) padded += token + " ";
    if (padded.size() == 1) padded += " ";  // no tokens: one space, nothing, one space
    for (const KeywordRow& row : keywordRows()) {
        // With people in the photo, a trip named "Tokyo" gives portrait, since that row's extra
        // holds before the tokyoRain row is reached. A dark photo without people likewise gives
        // night unless an earlier row matches.
        const bool extra = (row.extra == Extra::darkWithoutPeople && brightness < kDarkScene && !people) ||
                           (row.extra == Extra::people && people);
        if (matchesKeywords(padded, row.keywords) || extra) return std::string(row.presetID);
    }
    return std::string(kFallbackPresetID);
}

SmartImportResult fallbackResult(const TripContext& trip, const LookRecipe& recipe, const VisionStats& vision,
                                 const TonalStats& tones) {
    const std::string id = fallbackPresetID(trip, vision.people, tones.brightness);
    // Every id of the keyword table names a built-in preset.
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id);
    // The fallback id itself must resolve, because the pointer is dereferenced next.
    if (!preset) preset = ProfessionalPreset::preset(kFallbackPresetID);
    LookRecipe result = preset->apply(recipe);
    // Brightness 0.2 gives 0.22 * 0.55 = 0.121, or -0.1 when too much is clipped. Brightness from
    // 0 to 1 yields 0.231 down to -0.319, so the general exposure limit is not reached here.
    result.exposure = clippedExposure((kFallbackMidGrey - tones.brightness) * kFallbackGain, tones.clipped);
    LookAdjustments adjustments = result.resolvedAdjustments();
    if (tones.contrast < kFlatContrast) adjustments.contrast = std::min(adjustments.contrast + 4, 20.0);
    pullClippedHighlights(adjustments, tones.clipped);
    return finish(std::move(result), std::move(adjustments), preset->id,
                  preset->name + ": trip keywords and image brightness, contrast and highlights.", vision,
                  tones.brightness);
}

std::vector<std::string> wordTokens(std::string_view text) {
    const std::string lower = lowercased(text);
    std::vector<std::string> tokens;
    std::string current;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lower.data());
    const auto length = static_cast<std::int32_t>(lower.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT has moved i past the sequence and gives a negative value for malformed UTF-8,
        // which therefore separates words like punctuation. Combining marks are neither letters
        // nor numbers, so a decomposed accent splits a word too.
        const bool word = c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (word) {
            current.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has unspecified content; clearing it makes the next token start
            // empty.
            current.clear();
        }
    }
    // Text that ends in a word has no separator after it to store the last token.
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

bool matchesKeywords(std::string_view padded, const std::vector<std::string_view>& keywords) {
    // Keywords must be lower case with single spaces between words, as the padded tokens are.
    // Since punctuation is gone by then, "Black-and-white" is still found by "black and white".
    for (const std::string_view keyword : keywords) {
        std::string needle = " ";
        needle += keyword;
        needle += ' ';
        if (padded.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace quorvel::SmartImport
