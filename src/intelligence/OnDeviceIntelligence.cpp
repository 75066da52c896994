/*
 * Builds two kinds of language-model request, one for a typed look edit and one for choosing a
 * preset for an imported photo, and turns the JSON replies into values held to their ranges. In
 * both, static tables of keys and descriptions produce the answer schema, a prompt is assembled
 * from the current state, a reduced preview is attached when the backend takes images, and the
 * reply is parsed by type before its values are matched and clamped. suggestLook reports trouble
 * by throwing, while chooseSmartImportPreset gives nothing when the model is unavailable or its
 * answer unusable. The keys and ranges appear in the tables, the prompt texts and the mapping
 * code, so a change to one has to be carried to the others.
 */
#include "intelligence/OnDeviceIntelligence.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Rounding.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel::OnDeviceIntelligence {

namespace {

// The answer's numbers in schema order, with the descriptions the model reads.
struct NumberField {
    std::string_view key;
    // Where parseAnswer stores the number; null for the two text properties, which must therefore
    // never be put into kNumberFields, since the parsing loop dereferences this pointer for each
    // entry.
    double EditParameters::*member;
    std::string_view description;
};
// One table drives both answerSchema and parseAnswer, so a property added here is at once asked
// for and required. The ranges in the descriptions are only text for the model; recipe() does the
// clamping.
constexpr std::array<NumberField, 16> kNumberFields{{
    {"strength", &EditParameters::strength, "Film strength from 0 to 100"},
    {"exposure", &EditParameters::exposure, "Exposure in EV from -2.0 to 2.0"},
    {"contrast", &EditParameters::contrast, "Contrast from -100 to 100"},
    {"highlights", &EditParameters::highlights, "Highlights from -100 to 100"},
    {"shadows", &EditParameters::shadows, "Shadows from -100 to 100"},
    {"whites", &EditParameters::whites, "Whites from -100 to 100"},
    {"blacks", &EditParameters::blacks, "Blacks from -100 to 100"},
    {"temperature", &EditParameters::temperature, "Temperature from -100 (cooler) to 100 (warmer)"},
    {"tint", &EditParameters::tint, "Tint from -100 (green) to 100 (magenta)"},
    {"vibrance", &EditParameters::vibrance, "Vibrance from -100 to 100"},
    {"saturation", &EditParameters::saturation, "Saturation from -100 to 100"},
    {"clarity", &EditParameters::clarity, "Clarity from -100 to 100"},
    {"vignette", &EditParameters::vignette, "Vignette from -100 to 100"},
    {"grain", &EditParameters::grain, "Additional film grain from 0 to 100"},
    {"halation", &EditParameters::halation, "Highlight halation from 0 to 100"},
    {"bloom", &EditParameters::bloom, "Highlight bloom from 0 to 100"},
}};
// The text properties borrow NumberField for its key and description. parseAnswer reads them by
// key through text_of, and answerSchema gives them the type "string".
constexpr NumberField kFilm{"film", nullptr, "Film rawValue from the allowed list"};
constexpr NumberField kExplanation{"explanation", nullptr, "One or two short sentences explaining what was changed and why"};

// The sliders an answer sets directly, in prompt order, with their ranges.
struct SliderField {
    std::string_view key;
    // Source and destination of one slider: recipe() copies from the answer member to the
    // adjustments field, and currentRecipeLine prints the same field under the key.
    double EditParameters::*answer;
    double LookAdjustments::*field;
    double low;
    double high;
};
// Strength and exposure are missing because they live on the recipe itself, and halation and bloom
// because the prompt reads them from the film texture; those four are handled by hand in
// currentRecipeLine and recipe().
constexpr std::array<SliderField, 12> kSliders{{
    {"contrast", &EditParameters::contrast, &LookAdjustments::contrast, -100, 100},
    {"highlights", &EditParameters::highlights, &LookAdjustments::highlights, -100, 100},
    {"shadows", &EditParameters::shadows, &LookAdjustments::shadows, -100, 100},
    {"whites", &EditParameters::whites, &LookAdjustments::whites, -100, 100},
    {"blacks", &EditParameters::blacks, &LookAdjustments::blacks, -100, 100},
    {"temperature", &EditParameters::temperature, &LookAdjustments::temperature, -100, 100},
    {"tint", &EditParameters::tint, &LookAdjustments::tint, -100, 100},
    {"vibrance", &EditParameters::vibrance, &LookAdjustments::vibrance, -100, 100},
    {"saturation", &EditParameters::saturation, &LookAdjustments::saturation, -100, 100},
    {"clarity", &EditParameters::clarity, &LookAdjustments::clarity, -100, 100},
    {"vignette", &EditParameters::vignette, &LookAdjustments::vignette, -100, 100},
    {"grain", &EditParameters::grain, &LookAdjustments::grain, 0, 100},
}};

// The films the model may choose: the current films without `auto`.
std::vector<PhotoLook> allowedFilms() {
    std::vector<PhotoLook> films;
    // Both the list shown to the model and the matching in recipe() come from here, so a film that
    // was not offered cannot be chosen by an answer.
    for (const PhotoLook look : currentFilms())
        if (look != PhotoLook::auto_) films.push_back(look);
    return films;
}

// Whole numbers for the prompt: halves away from zero, never "-0".
std::string wholeNumber(double value) {
    // A value that is not finite has no whole number to convert to, so the prompt shows 0 for it.
    if (!std::isfinite(value)) return "0";
    // The clamp keeps the value well inside the 64-bit range before conversion. Going through an
    // integer is what removes the negative zero: -0.4 becomes 0 and prints as "0".
    return std::to_string(roundToInt64(std::clamp(value, -1e15, 1e15)));
}

// Two decimals as printf's "%.2f" writes them, in every locale.
std::string twoDecimals(double value) {
    if (!std::isfinite(value)) return "0.00";
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    // to_chars writes no terminator, so the length comes from the end pointer it returns. Unlike
    // wholeNumber this keeps the sign of a small negative value: -0.001 gives "-0.00".
    return std::string(buffer.data(), result.ptr);
}

// Checks presence and type but no ranges, leaving those to recipe(). One missing or mistyped
// property rejects the whole answer, so no field is left at its default by accident; extra
// properties are ignored.
EditParameters parseAnswer(const std::string& text) {
    // With exceptions turned off, malformed text yields a discarded value instead of a parse
    // error. That value is not an object, so bad JSON and a wrong top-level type end in the same
    // LanguageModelError.
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object()) throw LanguageModelError(std::string(kUnexpectedAnswer));
    const auto text_of = [&](std::string_view key) {
        const auto found = answer.find(key);
        if (found == answer.end() || !found->is_string()) throw LanguageModelError(std::string(kUnexpectedAnswer));
        return found->get<std::string>();
    };
    EditParameters parameters;
    parameters.film = text_of(kFilm.key);
    for (const NumberField& field : kNumberFields) {
        const auto found = answer.find(field.key);
        // is_number accepts integers as well as decimals, so 20 and 20.0 are both read as the same
        // double.
        if (found == answer.end() || !found->is_number()) throw LanguageModelError(std::string(kUnexpectedAnswer));
        parameters.*field.member = found->get<double>();
    }
    parameters.explanation = text_of(kExplanation.key);
    return parameters;
}

}  // namespace

std::optional<Availability> Error::availability() const {
    // emptyPrompt stores a filler reading because the member must hold something. Hiding it here
    // also keeps it out of operator==, which compares through this method.
    if (kind_ == Kind::emptyPrompt) return std::nullopt;
    return availability_;
}

// Each path returns a string literal, so nothing is allocated, noexcept holds and the pointer
// outlives the exception.
const char* Error::what() const noexcept {
    if (kind_ == Kind::emptyPrompt) return "Describe the look you want before applying an edit.";
    // There is no default label, which lets compilers warn when a reading is added without a
    // sentence. Readings with no sentence of their own leave the switch for the general one below.
    switch (availability_) {
        case Availability::deviceNotEligible:
            return "The on-device language model is not supported on this device.";
        case Availability::notEnabled:
            return "Turn on the on-device language model in Settings to use on-device look editing.";
        case Availability::modelNotReady:
            return "The on-device language model is still being prepared. Try again shortly.";
        case Availability::available:
        case Availability::unavailable:
            break;
    }
    return "The on-device language model is currently unavailable.";
}

bool isAvailable(const LanguageModel& model) { return model.availability() == Availability::available; }

std::string instructions() {
    std::string text =
        "You are the on-device photo editor inside Quorvel, a non-destructive RAW photo developing app. Translate the "
        "photographer's request into target film and slider values. Return complete target values (not deltas), "
        "keeping unrelated sliders near their current values. Prefer believable skin tones, controlled highlights, and "
        "tasteful film character unless a bold look is requested.\n"
        "\n"
        "Allowed films (use exact rawValue):\n";
    // Writes one line per film in the form "- rawValue: name. tagline". The raw value comes first
    // because it is the text recipe() compares the answer with.
    for (const PhotoLook look : allowedFilms()) {
        text += "- ";
        text += rawValue(look);
        text += ": ";
        text += displayName(look);
        text += ". ";
        text += tagline(look);
        text += '\n';
    }
    // These limits must agree with the clamps in recipe() and kSliders; a wider range stated here
    // would invite values that are then cut back.
    text +=
        "\n"
        "Ranges:\n"
        "- strength: 0...100\n"
        "- exposure: -2.0...2.0 EV\n"
        "- contrast, highlights, shadows, whites, blacks, temperature, tint, vibrance, saturation, clarity, vignette: "
        "-100...100\n"
        "- grain, halation, bloom: 0...100";
    return text;
}

std::string currentRecipeLine(const LookRecipe& recipe) {
    const LookAdjustments& adjustments = recipe.resolvedAdjustments();
    const FilmTexture texture = recipe.filmTexture();
    std::string line = "film=" + std::string(rawValue(recipe.look));
    // The recipe holds strength as a fraction while the model works in percent, so 0.65 is shown
    // as "strength=65". recipe() converts in the other direction.
    line += ", strength=" + wholeNumber(recipe.strength * 100);
    line += ", exposure=" + twoDecimals(recipe.exposure);
    for (const SliderField& slider : kSliders)
        line += ", " + std::string(slider.key) + "=" + wholeNumber(adjustments.*slider.field);
    // These come from the resolved film texture and not from the adjustments, although recipe()
    // writes the answered values into the adjustments.
    line += ", halation=" + wholeNumber(texture.halation);
    line += ", bloom=" + wholeNumber(texture.bloom);
    return line;
}

// Expects a request that is already trimmed and not blank; suggestLook sees to both before
// calling.
std::string promptText(std::string_view trimmedRequest, const LookRecipe& current) {
    return "Photographer request: " + std::string(trimmedRequest) + "\nCurrent recipe: " + currentRecipeLine(current);
}

std::string answerSchema() {
    // ordered_json keeps the order of insertion, where the plain json type would sort the keys.
    // The schema therefore lists film first, then the numbers in table order, and the explanation
    // last.
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    nlohmann::ordered_json required = nlohmann::ordered_json::array();
    // Adding to both containers in one step keeps the property list and the required list
    // identical, which matches parseAnswer's demand for all of them.
    const auto add = [&](const NumberField& field, std::string_view type) {
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // not an array; an element of another shape would change the result to an array.
        properties[std::string(field.key)] = {{"type", type}, {"description", field.description}};
        required.push_back(field.key);
    };
    add(kFilm, "string");
    for (const NumberField& field : kNumberFields) add(field, "number");
    add(kExplanation, "string");
    const nlohmann::ordered_json schema = {
        {"title", "OnDeviceEditOutput"},
        {"type", "object"},
        {"properties", std::move(properties)},
        {"required", std::move(required)},
        {"additionalProperties", false},
    };
    return schema.dump();
}

LanguageModelPrompt imagePrompt(std::string text, LanguageModelImage image) {
    return {std::move(text), std::move(image)};
}

RecipeSuggestion suggestLook(LanguageModel& model, std::string_view request, const LookRecipe& current,
                             const std::optional<LanguageModelImage>& preview) {
    const std::string trimmed = trimmedWhitespaceAndNewlines(request);
    // Trimming comes first so that a request of spaces or line breaks counts as empty and is
    // refused without consulting the model.
    if (trimmed.empty()) throw Error::emptyPrompt();
    if (const Availability availability = model.availability(); availability != Availability::available)
        throw Error::unavailable(availability);

    // The prompt starts as text alone, which is the complete request when no preview is sent.
    LanguageModelRequest ask{instructions(), {promptText(trimmed, current), std::nullopt}, answerSchema()};
    // The result is kept because it decides the prompt here and is also reported to the caller as
    // usedVisualModel.
    const bool sendsImage = preview && model.supportsImages();
    // The text is moved out of the prompt into imagePrompt's parameter before the new prompt is
    // assigned back, so overwriting ask.prompt from its own text loses nothing.
    if (sendsImage) ask.prompt = imagePrompt(std::move(ask.prompt.text), scaledImage(*preview, kPreviewMaximumSide));

    // Errors from the backend and from parsing both leave through this line, before any recipe has
    // been built.
    const EditParameters answer = parseAnswer(model.respond(ask));
    std::string explanation = trimmedWhitespaceAndNewlines(answer.explanation);
    if (explanation.empty()) explanation = kDefaultExplanation;
    return {recipe(answer, current), std::move(explanation), sendsImage};
}

LookRecipe recipe(const EditParameters& answer, const LookRecipe& base) {
    // Starting from a copy means that whatever the answer does not validly replace keeps its value
    // from base.
    LookRecipe result = base;
    const auto usable = [](double v) { return std::isfinite(v); };

    // Both sides are case-folded and the answer is trimmed, so stray spaces or capitals still
    // match. With no match, as for an unknown film or `auto`, the loop ends and the look of base
    // stays.
    const std::string film = caseFolded(trimmedWhitespaceAndNewlines(answer.film));
    for (const PhotoLook look : allowedFilms()) {
        if (film == caseFolded(rawValue(look))) {
            result.look = look;
            break;
        }
    }
    // Must follow the film choice, since the test is on the new look: an answer that switches to
    // natural leaves the strength as it was in base.
    if (result.look != PhotoLook::natural && usable(answer.strength)) {
        // Accepts percentages and fractions alike: 65 becomes 0.65, and 0.65 stays so. The
        // comparison is strict, so exactly 1 means full strength. Out-of-range answers are caught
        // by the clamp: 150 gives 1.5 and then 1.0, and -5 gives 0.
        const double fraction = answer.strength > 1 ? answer.strength / 100 : answer.strength;
        result.strength = std::clamp(fraction, 0.0, 1.0);
    }
    if (usable(answer.exposure)) result.exposure = std::clamp(answer.exposure, -2.0, 2.0);

    // Taken from base and not from result, so sliders without a usable answer keep the values the
    // model was shown, even if the film has just changed.
    LookAdjustments adjustments = base.resolvedAdjustments();
    for (const SliderField& slider : kSliders)
        if (usable(answer.*slider.answer))
            adjustments.*slider.field = std::clamp(answer.*slider.answer, slider.low, slider.high);
    if (usable(answer.halation)) adjustments.halation = std::clamp(answer.halation, 0.0, 100.0);
    if (usable(answer.bloom)) adjustments.bloom = std::clamp(answer.bloom, 0.0, 100.0);
    if (adjustments.isDefault())
        result.adjustments.reset();
    else
        result.adjustments = std::move(adjustments);
    return result;
}

namespace {

// For each target index along one axis, the source indices it covers and their shares.
struct Tap {
    int index;
    float weight;
};
// Computes the weights for shrinking one axis by area. With source 5 and target 2 the step is 2.5:
// target 0 takes source 0 and 1 at 0.4 each and source 2 at 0.2, and target 1 takes source 2 at
// 0.2 and source 3 and 4 at 0.4 each. Weights of one target add up to 1 apart from rounding. The
// target must be at least 1.
std::vector<std::vector<Tap>> areaTaps(int source, int target) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(target));
    const double step = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double start = i * step;
        // Floating-point error could carry the last end slightly past the source, so it is cut to
        // the true edge.
        const double end = std::min((i + 1) * step, static_cast<double>(source));
        // Start is never negative, so the cast rounds down to the source pixel that contains it,
        // which may be covered only in part.
        for (int s = static_cast<int>(start); s < source && s < end; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
            if (covered > 0) taps[static_cast<std::size_t>(i)].push_back({s, static_cast<float>(covered / step)});
        }
    }
    return taps;
}

}  // namespace

LanguageModelImage scaledImage(const LanguageModelImage& image, double maximumSide) {
    const int width = image.width;
    const int height = image.height;
    // The loops below index the buffer from width and height without further checks, so a size
    // that is not exactly four bytes per pixel must be turned away here.
    if (width <= 0 || height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return image;
    const int longSide = std::max(width, height);
    // Written as a negated comparison so that a NaN maximum also returns the image unchanged. Past
    // this line the long side exceeds the maximum, so the scale is below 1 and the image can only
    // shrink.
    if (!(maximumSide >= 1) || longSide <= maximumSide) return image;

    const double scale = maximumSide / longSide;
    // With a maximum of 512, 4000 x 3000 has scale 0.128 and becomes 512 x 384. A very thin 4000 x
    // 3 image would round to a height of 0, so each side is held to at least 1.
    const int newWidth = std::max(1, static_cast<int>(roundHalfAwayFromZero(width * scale)));
    const int newHeight = std::max(1, static_cast<int>(roundHalfAwayFromZero(height * scale)));
    const auto columns = areaTaps(width, newWidth);
    const auto rows = areaTaps(height, newHeight);

    // Premultiplied values average correctly as they are.
    const auto w = static_cast<std::size_t>(width);
    const auto nw = static_cast<std::size_t>(newWidth);
    // The averaging is done in two passes, across and then down, which needs far fewer reads than
    // visiting a full source rectangle per pixel. This buffer already has the new width but still
    // the old height; floats avoid rounding to bytes twice.
    std::vector<float> across(static_cast<std::size_t>(height) * nw * 4, 0.0f);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        for (std::size_t x = 0; x < nw; ++x)
            for (const Tap& tap : columns[x])
                for (std::size_t c = 0; c < 4; ++c)
                    across[(y * nw + x) * 4 + c] +=
                        tap.weight * image.rgba[(y * w + static_cast<std::size_t>(tap.index)) * 4 + c];

    LanguageModelImage result;
    result.width = newWidth;
    result.height = newHeight;
    result.rgba.resize(nw * static_cast<std::size_t>(newHeight) * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(newHeight); ++y)
        for (std::size_t x = 0; x < nw; ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                float sum = 0;
                // Here the tap index selects a row of the intermediate buffer, so the stride is
                // the new width, not the source width.
                for (const Tap& tap : rows[y]) sum += tap.weight * across[(static_cast<std::size_t>(tap.index) * nw + x) * 4 + c];
                // The weights are rounded floats and their sum may drift slightly from 1, so the
                // rounded value is held to 0...255 before it is narrowed to a byte.
                result.rgba[(y * nw + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
    return result;
}

}  // namespace quorvel::OnDeviceIntelligence

namespace quorvel::OnDeviceIntelligence {

namespace {

struct TextField {
    std::string_view key;
    // The JSON type is stored per entry because strings and numbers are mixed in one table here.
    std::string_view type;
    std::string_view description;
};
// Only the schema is generated from this table. parseDecision spells the keys out itself, so
// adding or renaming one means changing both places.
constexpr std::array<TextField, 4> kDecisionFields{{
    {"presetID", "string", "One preset ID from the allowed list"},
    {"exposureOffset", "number", "Modest exposure offset in EV from -0.35 to 0.35"},
    {"highlightPull", "number", "Highlight recovery pull from -30 to 0"},
    {"summary", "string", "One concise sentence explaining why this preset fits the photograph"},
}};

// The reply with its types checked but its contents still raw: the id may name no preset and the
// numbers may be out of range.
struct Decision {
    std::string presetID;
    double exposureOffset = 0;
    double highlightPull = 0;
    std::string summary;
};

// Nothing when the answer is not an object holding the four properties with their types.
std::optional<Decision> parseDecision(const std::string& text) {
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object()) return std::nullopt;
    // Both lambdas return a pointer into the parsed answer, or null when the key is absent or has
    // another type. The pointers are valid while `answer` lives, so the values are copied out
    // before returning.
    const auto string = [&](std::string_view key) -> const nlohmann::json* {
        const auto found = answer.find(key);
        return found != answer.end() && found->is_string() ? &*found : nullptr;
    };
    const auto number = [&](std::string_view key) -> const nlohmann::json* {
        const auto found = answer.find(key);
        return found != answer.end() && found->is_number() ? &*found : nullptr;
    };
    const auto* preset = string("presetID");
    const auto* exposure = number("exposureOffset");
    const auto* pull = number("highlightPull");
    const auto* summary = string("summary");
    if (!preset || !exposure || !pull || !summary) return std::nullopt;
    return Decision{preset->get<std::string>(), exposure->get<double>(), pull->get<double>(),
                    summary->get<std::string>()};
}

const ProfessionalPreset* matchingPreset(std::string_view answered) {
    const std::string id = trimmedWhitespaceAndNewlines(answered);
    // The exact lookup goes first so that it wins over an id differing only in case; the folded
    // search below then takes the first match in list order.
    if (const ProfessionalPreset* exact = ProfessionalPreset::preset(id)) return exact;
    const std::string folded = caseFolded(id);
    // The returned pointer refers to an element of this list, so the list has to outlive the call;
    // the caller reads the preset's id and name through it.
    for (const ProfessionalPreset& preset : ProfessionalPreset::all())
        if (caseFolded(preset.id) == folded) return &preset;
    return nullptr;
}

// Infinity gives 0, meaning no correction, and not the nearest limit. For a pull limited to
// -30...0, -50 becomes -30, 10 becomes 0 and NaN becomes 0.
double clampedOrZero(double value, double low, double high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0;
}

}  // namespace

std::string smartImportInstructions() {
    return "You are Quorvel's on-device develop assistant for Smart Import. Choose the single best preset ID from the "
           "allowed list for a photograph based on its trip context, tonal statistics, whether people are present, "
           "and the preview image when provided. Only suggest modest exposure offsets (-0.35 to 0.35 EV) and "
           "highlight recovery (-30 to 0) to preserve natural skin and highlights.";
}

std::string smartImportPromptText(std::string_view tripName, std::string_view tripNotes, double brightness,
                                  double contrast, double clipped, bool people) {
    std::string text = "Trip name: ";
    // An empty name or note gets a placeholder word so that the line is never left without a
    // value. Only true emptiness counts; text made of spaces is passed on as it is.
    text += tripName.empty() ? std::string_view("Untitled") : tripName;
    text += "\nTrip notes: ";
    text += tripNotes.empty() ? std::string_view("None") : tripNotes;
    // The measures arrive as fractions and are shown as whole percentages, so a brightness of
    // 0.423 reads "42%".
    text += "\nScene stats: mean brightness " + wholeNumber(brightness * 100) + "%, contrast " +
            wholeNumber(contrast * 100) + "%, clipped highlights " + wholeNumber(clipped * 100) +
            "%, people detected: " + (people ? "yes" : "no") + ".";
    text += "\n\nAllowed presets (return exact preset ID):";
    // Ids are written just as matchingPreset looks them up, and the name and subtitle give the
    // model something to judge by.
    for (const ProfessionalPreset& preset : ProfessionalPreset::all())
        text += "\n- " + preset.id + ": " + preset.name + " \u2014 " + preset.subtitle;
    return text;
}

std::string smartImportAnswerSchema() {
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    nlohmann::ordered_json required = nlohmann::ordered_json::array();
    // Property and required entry are added together from the same table row, so parseDecision's
    // demand for all four fields is also stated to the model.
    for (const TextField& field : kDecisionFields) {
        properties[std::string(field.key)] = {{"type", field.type}, {"description", field.description}};
        required.push_back(field.key);
    }
    const nlohmann::ordered_json schema = {
        {"title", "SmartImportDecision"},
        {"type", "object"},
        {"properties", std::move(properties)},
        {"required", std::move(required)},
        {"additionalProperties", false},
    };
    return schema.dump();
}

std::optional<SmartImportChoice> chooseSmartImportPreset(LanguageModel& model, std::string_view tripName,
                                                         std::string_view tripNotes, double brightness,
                                                         double contrast, double clipped, bool people,
                                                         const std::optional<LanguageModelImage>& preview) {
    if (!isAvailable(model)) return std::nullopt;
    LanguageModelRequest ask{smartImportInstructions(),
                             {smartImportPromptText(tripName, tripNotes, brightness, contrast, clipped, people),
                              std::nullopt},
                             smartImportAnswerSchema()};
    const bool sendsImage = preview && model.supportsImages();
    if (sendsImage) ask.prompt = imagePrompt(std::move(ask.prompt.text), scaledImage(*preview, kPreviewMaximumSide));

    std::optional<Decision> decision;
    try {
        // Parsing inside the try block means an exception thrown while reading the reply is
        // treated like a failed request.
        decision = parseDecision(model.respond(ask));
    } catch (const std::exception&) {
        // Any failure of the request leaves the choice to the caller's keyword rule.
        return std::nullopt;
    }
    if (!decision) return std::nullopt;
    const ProfessionalPreset* preset = matchingPreset(decision->presetID);
    // An id that matches no preset discards the whole decision, its exposure and highlight values
    // included, since they were chosen to go with that preset.
    if (!preset) return std::nullopt;

    std::string summary = trimmedWhitespaceAndNewlines(decision->summary);
    if (summary.empty()) summary = "Selected " + preset->name + " from trip context and tonal balance.";
    // The id is taken from the matched preset and not from the reply, so callers get the
    // catalogue's spelling even when the model changed the case or added spaces.
    return SmartImportChoice{preset->id, clampedOrZero(decision->exposureOffset, -0.35, 0.35),
                             clampedOrZero(decision->highlightPull, -30, 0), std::move(summary), sendsImage};
}

}  // namespace quorvel::OnDeviceIntelligence
