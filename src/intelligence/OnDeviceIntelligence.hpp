#pragma once
// The one place the program talks to the on-device language model: the availability test,
// the look edit's request (instructions, prompt, answer schema, optional preview) and the
// mapping of the model's answer onto a recipe. No state: every call builds its own texts and
// makes one request of the backend it is given, so calls may run on any thread, several at
// once. Nothing leaves the machine; the preview is at most 512 pixels long.
//
//   if (OnDeviceIntelligence::isAvailable(model)) {
//       auto suggestion = OnDeviceIntelligence::suggestLook(model, "warm, soft film", recipe, preview);
//       // the caller decides whether to apply suggestion.recipe
//   }
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "model/LookRecipe.hpp"
#include "model/ProfessionalPreset.hpp"
#include "platform/llm/LanguageModel.hpp"

namespace quorvel::OnDeviceIntelligence {

// The backend's reading is the program's: the five readings carry the same meaning.
using Availability = LanguageModelAvailability;

// A look edit that was refused before the model was asked. what() is the sentence for people.
class Error : public std::exception {
public:
    enum class Kind { unavailable, emptyPrompt };

    static Error emptyPrompt() { return Error(Kind::emptyPrompt, Availability::unavailable); }
    static Error unavailable(Availability reason) { return Error(Kind::unavailable, reason); }

    Kind kind() const { return kind_; }
    // The reading the request was refused for; nothing for emptyPrompt.
    std::optional<Availability> availability() const;
    const char* what() const noexcept override;
    bool operator==(const Error& other) const {
        return kind_ == other.kind_ && availability() == other.availability();
    }

private:
    Error(Kind kind, Availability availability) : kind_(kind), availability_(availability) {}
    Kind kind_;
    Availability availability_;
};

// The model's answer to a look edit, field by field, before anything of it is trusted.
// Numbers may be anything the answer held (out of range, not finite).
struct EditParameters {
    std::string film;
    double strength = 0;
    double exposure = 0;
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
    double temperature = 0;
    double tint = 0;
    double vibrance = 0;
    double saturation = 0;
    double clarity = 0;
    double vignette = 0;
    double grain = 0;
    double halation = 0;
    double bloom = 0;
    std::string explanation;
    bool operator==(const EditParameters&) const = default;
};

struct RecipeSuggestion {
    LookRecipe recipe;           // the complete recipe to apply
    std::string explanation;     // trimmed, never empty
    bool usedVisualModel = false;  // a preview went to the model with the text
    bool operator==(const RecipeSuggestion&) const = default;
};

// The smart-import preset choice's answer, checked: a preset id, an exposure offset in EV,
// a highlight pull, the model's one-sentence reason, and whether a thumbnail went with it.
struct SmartImportChoice {
    std::string presetID;
    double exposureOffset = 0;
    double highlightPull = 0;
    std::string summary;
    bool usedVisualModel = false;
    bool operator==(const SmartImportChoice&) const = default;
};

// The long side of the preview a request may carry.
inline constexpr double kPreviewMaximumSide = 512;
// The explanation that stands in for a blank one.
inline constexpr std::string_view kDefaultExplanation = "Updated the film and tonal sliders to match your description.";
// The failure of an answer that is not a JSON object holding every property with its type.
inline constexpr std::string_view kUnexpectedAnswer = "The on-device language model answered in an unexpected form.";

// The model can be used now; read afresh on every call.
bool isAvailable(const LanguageModel& model);

// A recipe for the request, built from `current`. In order: a request blank after trimming
// throws Error::emptyPrompt (before the availability is read); an unavailable model throws
// Error::unavailable with its reading; the preview is scaled and sent only when the backend
// supports images; the backend's LanguageModelError passes through unchanged, and an answer
// that does not fit the schema throws LanguageModelError(kUnexpectedAnswer).
RecipeSuggestion suggestLook(LanguageModel& model, std::string_view request, const LookRecipe& current,
                             const std::optional<LanguageModelImage>& preview);

// The answer mapped onto `base`: a film of the allowed list (trimmed, any case) becomes the
// look; finite numbers are clamped into their ranges and replace the fields (strength above
// 1 read as a percentage, and only when the look is not natural); everything else is kept.
// Neutral adjustments are stored as none.
LookRecipe recipe(const EditParameters& answer, const LookRecipe& base);

// A copy no longer than `maximumSide` on its long side (area-averaged, sizes rounded halves
// away from zero, at least 1); the image itself when it already fits, when the maximum is
// below 1 or when the image's buffer does not match its size.
LanguageModelImage scaledImage(const LanguageModelImage& image, double maximumSide);

// The prompt text followed by the image.
LanguageModelPrompt imagePrompt(std::string text, LanguageModelImage image);

// The preset that suits one imported photo, from the trip's name and notes, the photo's
// tonal measures (fractions of 1), whether people were found and an optional thumbnail.
// Never fails: an unavailable model (no text is built then), a failed request, an answer
// out of schema or naming no preset all give nothing, and the caller uses its keyword rule.
// The preset id is matched exactly, then ignoring case, and returned in the preset's own
// case; the corrections are clamped (non-finite ones become 0); a blank summary is replaced.
std::optional<SmartImportChoice> chooseSmartImportPreset(LanguageModel& model, std::string_view tripName,
                                                         std::string_view tripNotes, double brightness,
                                                         double contrast, double clipped, bool people,
                                                         const std::optional<LanguageModelImage>& preview);

// The texts and the answer's JSON Schema of the smart-import preset choice.
std::string smartImportInstructions();
std::string smartImportPromptText(std::string_view tripName, std::string_view tripNotes, double brightness,
                                  double contrast, double clipped, bool people);
std::string smartImportAnswerSchema();

// The texts sent with every look edit, and the answer's JSON Schema (as JSON text).
std::string instructions();
std::string promptText(std::string_view trimmedRequest, const LookRecipe& current);
std::string currentRecipeLine(const LookRecipe& recipe);
std::string answerSchema();

}  // namespace quorvel::OnDeviceIntelligence
