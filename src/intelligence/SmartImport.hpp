#pragma once
// The smart-import analysis of one photo: from its thumbnail's tonal statistics and the
// people found in it, a complete recipe built on a professional preset, with small exposure
// and highlight corrections, an editable people mask when people are in the picture, and a
// one-line summary. The model's choice decides when there is one; a fixed keyword rule over
// the trip's name and notes otherwise. Stateless: analyses may run side by side.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intelligence/OnDeviceIntelligence.hpp"
#include "intelligence/TripContext.hpp"
#include "model/LookRecipe.hpp"
#include "model/ProfessionalPreset.hpp"
#include "model/SmartImportResult.hpp"
#include "platform/llm/LanguageModel.hpp"

namespace quorvel::SmartImport {

// The one failure of an analysis besides cancellation.
class AnalysisError : public std::exception {
public:
    enum class Kind { unreadableImage };
    static AnalysisError unreadableImage() { return AnalysisError(); }
    Kind kind() const { return Kind::unreadableImage; }
    const char* what() const noexcept override { return "The image could not be decoded for Smart Import."; }
};

// The thumbnail's tones: mean BT.709 luma of the 8-bit values / 255, its standard deviation,
// and the share of pixels with a luma of at least kClipLevel.
struct TonalStats {
    double brightness = 0;
    double contrast = 0;
    double clipped = 0;
    bool operator==(const TonalStats&) const = default;
};

// What the person finders saw, and what went wrong on the way ("; "-joined), if anything.
struct VisionStats {
    bool people = false;
    std::optional<std::string> warning;
    bool operator==(const VisionStats&) const = default;
};

inline constexpr double kThumbnailSize = 512;
inline constexpr double kClipLevel = 0.98;
inline constexpr double kExposureLimit = 0.35;
inline constexpr double kClippingShare = 0.03;
inline constexpr double kClippingExposure = -0.1;
inline constexpr double kHighlightPullLimit = -30;
inline constexpr double kHighlightFloor = -50;
inline constexpr double kClippingHighlightStep = -10;
inline constexpr double kFallbackMidGrey = 0.42;
inline constexpr double kFallbackGain = 0.55;
inline constexpr double kFlatContrast = 0.12;
inline constexpr double kDarkScene = 0.18;
inline constexpr double kDarkPeople = 0.35;

// One pass over the thumbnail's bytes (8-bit RGBA, alpha premultiplied). Throws
// AnalysisError for an empty image or a buffer that does not match its size.
TonalStats tonalStats(const LanguageModelImage& thumbnail);

// The recipe, preset and summary from the model's choice of `preset`.
SmartImportResult resultFromChoice(const ProfessionalPreset& preset, const OnDeviceIntelligence::SmartImportChoice& choice,
                                   const LookRecipe& recipe, const VisionStats& vision, const TonalStats& tones);

// The keyword rule's preset id for the trip and the photo's measurements.
std::string fallbackPresetID(const TripContext& trip, bool people, double brightness);
// The recipe, preset and summary of the keyword rule and the fixed corrections.
SmartImportResult fallbackResult(const TripContext& trip, const LookRecipe& recipe, const VisionStats& vision,
                                 const TonalStats& tones);

// The text lower-cased (root locale) and split at every code point that is neither a letter
// nor a number; empty pieces dropped, so "Tokyo2024 / Café" gives tokyo2024 and café.
std::vector<std::string> wordTokens(std::string_view text);
// Whether " keyword " occurs in `padded` (" token token ... ") for any of the keywords.
bool matchesKeywords(std::string_view padded, const std::vector<std::string_view>& keywords);

}  // namespace quorvel::SmartImport
