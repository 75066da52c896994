#pragma once
// The smart-import analysis of one photo: from its thumbnail's tonal statistics and the
// people found in it, a complete recipe built on a professional preset, with small exposure
// and highlight corrections, an editable people mask when people are in the picture, and a
// one-line summary. The model's choice decides when there is one; a fixed keyword rule over
// the trip's name and notes otherwise. Stateless: analyses may run side by side.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "intelligence/OnDeviceIntelligence.hpp"
#include "intelligence/TripContext.hpp"
#include "model/LookRecipe.hpp"
#include "model/ProfessionalPreset.hpp"
#include "model/SmartImportResult.hpp"
#include "platform/base/SharedBytes.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Image.hpp"
#include "platform/llm/LanguageModel.hpp"
#include "platform/vision/VisionService.hpp"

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

inline constexpr int kThumbnailSize = 512;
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
inline constexpr int kMaskLevel = 128;
inline constexpr double kMaskCoverage = 0.01;
inline constexpr float kFaceConfidence = 0.6f;

// What an analysis works with besides the photo. Shared, so an analysis running in the
// background keeps them alive; each must allow calls from several threads at once.
struct AnalysisServices {
    std::shared_ptr<const VisionService> vision;
    std::shared_ptr<LanguageModel> model;
    std::shared_ptr<RawDecoder> rawDecoder;
};

// The analysis of one photo from its original's bytes, on the calling thread: thumbnail,
// tonal statistics, people, then the model's choice or the keyword rule. `stop` is tested
// before each of those steps and before the result is made; a stop throws TaskCancelled.
// Bytes that cannot be decoded throw AnalysisError before any vision or model work. Vision
// failures end up in the summary's warning and a missing or unusable answer of the model
// in the keyword rule; nothing else is thrown.
SmartImportResult analyze(const SharedBytes& bytes, const TripContext& trip, const LookRecipe& recipe,
                          const AnalysisServices& services, std::stop_token stop);

// `analyze` as a task of the pool's utility lane; cancelling the handle stops it at its next
// step. The task holds the bytes, the trip, the recipe and the services.
TaskHandle<SmartImportResult> startAnalysis(TaskPool& pool, SharedBytes bytes, TripContext trip, LookRecipe recipe,
                                            AnalysisServices services);

// The analysed picture: upright, at most kThumbnailSize on its long side (area-averaged),
// 8-bit sRGB RGBA with alpha premultiplied. Taken from the file's embedded preview when that
// is at least kThumbnailSize long (RAW previews usually are; a JPEG's small EXIF thumbnail
// would hide every face), else from the picture decoded at a reduced size. Throws
// AnalysisError when the bytes are empty or hold no picture that can be decoded.
LanguageModelImage thumbnail(const SharedBytes& bytes, RawDecoder& rawDecoder);

// The thumbnail's bytes as the vision layer takes them: linear sRGB, 3 channels.
Image visionInput(const LanguageModelImage& thumbnail);

// People in the thumbnail: a person mask covering at least kMaskCoverage of the picture, or
// a face with at least kFaceConfidence. The service is asked for both at once, then once more
// for whichever of them threw; what still fails is named in the warning. A mask the service
// does not give means it found nobody. Throws only TaskCancelled, tested after the mask's
// second try.
VisionStats visionStats(const VisionService& vision, const Image& thumbnail, std::stop_token stop);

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
