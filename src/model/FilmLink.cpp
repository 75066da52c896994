#include "model/FilmLink.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/LookAdjustments.hpp"
#include "model/LookAdjustmentsFields.hpp"
#include "model/LookRecipe.hpp"
#include "model/UserPreset.hpp"
#include "model/detail/PresetText.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/compression/RawDeflate.hpp"
#include "platform/json/Base64.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/text/UnicodeText.hpp"
#include "platform/text/Url.hpp"

#ifndef QUORVEL_FILM_LINK_HOST
#define QUORVEL_FILM_LINK_HOST "quorvel.app"
#endif

namespace quorvel {
namespace {

using nlohmann::json;

// The payload format's version, the first character of the `film` value.
constexpr char kPayloadVersion = '1';

constexpr std::size_t kMaxNameCharacters = 40;

// The fourteen slider rows of the adjustments' field table that carry a link key.
constexpr std::size_t kScalarKeyCount = [] {
    std::size_t n = 0;
    forEachLookAdjustmentsField([&](const auto& f) {
        if constexpr (std::is_same_v<FieldValue<decltype(f)>, double>)
            if (!f.linkKey.empty()) ++n;
    });
    return n;
}();

constexpr std::array<FilmLink::ScalarKey, kScalarKeyCount> kScalarKeys = [] {
    std::array<FilmLink::ScalarKey, kScalarKeyCount> keys{};
    std::size_t i = 0;
    forEachLookAdjustmentsField([&](const auto& f) {
        if constexpr (std::is_same_v<FieldValue<decltype(f)>, double>)
            if (!f.linkKey.empty()) keys[i++] = {f.linkKey, f.key, f.member};
    });
    return keys;
}();

// Two decimals, halves away from zero; a value that is not finite is written as 0.
double rounded(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::round(v * 100.0) / 100.0;
    return std::isfinite(r) ? r : 0;
}

// Whole numbers as JSON integers (1, not 1.0), which keeps links short; -0 becomes 0.
json number(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
    return v;
}

json roundedList(const std::vector<double>& values) {
    json a = json::array();
    for (double v : values) a.push_back(number(rounded(v)));
    return a;
}

// A JSON number that is finite; booleans are not numbers here.
std::optional<double> finiteNumber(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

bool isFiniteList(const json& v, std::size_t count) {
    if (!v.is_array() || v.size() != count) return false;
    return std::all_of(v.begin(), v.end(), [](const json& e) { return finiteNumber(e).has_value(); });
}

// ---- the "a" object: one writer and one reader per field type ---------------------------

// The link form of a field, or nothing when the field is left out of the link.
std::optional<json> linkValue(double v) {
    const double r = rounded(v);
    if (r == 0) return std::nullopt;
    return number(r);
}

// Present is written, also when 0.
std::optional<json> linkValue(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return number(rounded(*v));
}

// Each channel that is not the identity curve.
std::optional<json> linkValue(const ToneCurves& c) {
    json o = json::object();
    for (const auto& f : kToneCurvesFields)
        if (c.*f.member != ToneCurves::identityCurve()) o[std::string(f.linkKey)] = roundedList(c.*f.member);
    if (o.empty()) return std::nullopt;
    return o;
}

// Each list that is not all zeros.
std::optional<json> linkValue(const HSLAdjustments& a) {
    json o = json::object();
    for (const auto& f : kHSLAdjustmentsFields) {
        const auto& list = a.*f.member;
        if (std::any_of(list.begin(), list.end(), [](double v) { return v != 0; }))
            o[std::string(f.linkKey)] = roundedList(list);
    }
    if (o.empty()) return std::nullopt;
    return o;
}

// Each field that differs from its default, tested on the unrounded value.
std::optional<json> linkValue(const ColorGrading& g) {
    constexpr ColorGrading neutral{};
    json o = json::object();
    for (const auto& f : kColorGradingFields)
        if (g.*f.member != neutral.*f.member) o[std::string(f.linkKey)] = number(rounded(g.*f.member));
    if (o.empty()) return std::nullopt;
    return o;
}

// Denoise settings and masks are never carried.
std::optional<json> linkValue(const std::optional<DenoiseSettings>&) { return std::nullopt; }
std::optional<json> linkValue(const std::optional<std::vector<UserMask>>&) { return std::nullopt; }

json adjustmentsObject(const LookAdjustments& a) {
    json o = json::object();
    forEachLookAdjustmentsField([&](const auto& f) {
        if (f.linkKey.empty()) return;
        if (auto v = linkValue(a.*f.member)) o[std::string(f.linkKey)] = std::move(*v);
    });
    return o;
}

// Copies the members of the link object `from` that pass `accept` into a new object under
// their long names, as the record's field table pairs them.
template <class Fields, class Accept>
json rebuilt(const json& from, const Fields& fields, Accept accept) {
    json out = json::object();
    for (const auto& f : fields) {
        const auto it = from.find(std::string(f.linkKey));
        if (it != from.end() && accept(*it)) out[std::string(f.key)] = *it;
    }
    return out;
}

// The long form of one field's link member `v`, or nothing when the member is dropped.
// Numbers must be finite (true and false do not count); a record member must be an object,
// whose lists must hold the record's count of finite numbers.
std::optional<json> longValue(const json& v, std::type_identity<double>) {
    if (!finiteNumber(v)) return std::nullopt;
    return v;
}

std::optional<json> longValue(const json& v, std::type_identity<std::optional<double>>) {
    return longValue(v, std::type_identity<double>{});
}

std::optional<json> longValue(const json& v, std::type_identity<ToneCurves>) {
    if (!v.is_object()) return std::nullopt;
    return rebuilt(v, kToneCurvesFields, [](const json& e) { return isFiniteList(e, 5); });
}

std::optional<json> longValue(const json& v, std::type_identity<HSLAdjustments>) {
    if (!v.is_object()) return std::nullopt;
    return rebuilt(v, kHSLAdjustmentsFields, [](const json& e) { return isFiniteList(e, 8); });
}

std::optional<json> longValue(const json& v, std::type_identity<ColorGrading>) {
    if (!v.is_object()) return std::nullopt;
    return rebuilt(v, kColorGradingFields, [](const json& e) { return finiteNumber(e).has_value(); });
}

std::optional<json> longValue(const json&, std::type_identity<std::optional<DenoiseSettings>>) {
    return std::nullopt;
}

std::optional<json> longValue(const json&, std::type_identity<std::optional<std::vector<UserMask>>>) {
    return std::nullopt;
}

// ---- envelope: which links are accepted ---------------------------------------------


// The link's `film` value, percent-decoded, when the link is accepted and the value has
// 1 to `maxBytes` bytes.
std::optional<std::string> acceptedPayload(std::string_view url, std::size_t maxBytes) {
    const auto parts = splitUrl(url);
    if (!parts || !parts->host) return std::nullopt;
    const std::string_view host = *parts->host;
    if (percentDecodedMatches(parts->scheme, "https", true, true) ||
        percentDecodedMatches(parts->scheme, "http", true, true)) {
        const std::string_view maker = FilmLink::host();
        const bool www = host.size() > 4 && asciiLower(host[0]) == 'w' && asciiLower(host[1]) == 'w' &&
                         asciiLower(host[2]) == 'w' && host[3] == '.';
        const bool onMaker = percentDecodedMatches(host, maker, true, true) ||
                             (www && percentDecodedMatches(host.substr(4), maker, true, true));
        if (!onMaker || !percentDecodedMatches(parts->path, "/quorvel", false, false)) return std::nullopt;
    } else if (percentDecodedMatches(parts->scheme, "quorvel", true, true)) {
        if (!percentDecodedMatches(host, "film", true, true)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!parts->query) return std::nullopt;
    bool found = false;
    const auto raw = firstQueryValue(*parts->query, "film", found);
    if (!raw || raw->empty()) return std::nullopt;
    std::string value;
    PercentDecodedBytes bytes(*raw);
    char c;
    while (bytes.next(c)) {
        if (value.size() >= maxBytes) return std::nullopt;
        value += c;
    }
    return value;
}

}  // namespace

namespace FilmLink {

std::string_view host() { return QUORVEL_FILM_LINK_HOST; }

std::string landingAddress() { return "https://" + std::string(host()) + "/quorvel/"; }

std::span<const ScalarKey> scalarKeys() { return kScalarKeys; }

std::string cleanedName(std::string_view name) {
    const std::string trimmed = trimmedWhitespaceAndNewlines(model::detail::withoutControlCharacters(name));
    return trimmedWhitespaceAndNewlines(prefixGraphemes(trimmed, kMaxNameCharacters));
}

json dictionary(const UserPreset& preset, bool full) {
    const PhotoLook look = preset.look == PhotoLook::auto_ ? PhotoLook::natural : preset.look;
    json d = json::object();
    std::string name = cleanedName(preset.name);
    d["n"] = name.empty() ? std::string(displayName(look)) : std::move(name);
    d["l"] = std::string(rawValue(look));
    d["s"] = number(rounded(std::clamp(preset.strength, 0.0, 1.0)));
    const double exposure = rounded(std::clamp(preset.exposure, -2.0, 2.0));
    if (exposure != 0) d["e"] = number(exposure);
    if (full && preset.adjustments) {
        json a = adjustmentsObject(*preset.adjustments);
        if (!a.empty()) d["a"] = std::move(a);
    }
    return d;
}

std::optional<std::string> url(const json& payload) {
    if (!payload.is_object()) return std::nullopt;
    std::string text;
    try {
        // Sorted keys (the map order of nlohmann::json); "/" is never escaped. A non-finite
        // number or text that is not UTF-8 gives no link.
        text = encodeJson(payload);
    } catch (const JsonEncodingError&) {
        return std::nullopt;
    }
    const auto compressed = deflateRaw(text);
    if (!compressed) return std::nullopt;
    return landingAddress() + "?film=" + kPayloadVersion + base64urlEncode(*compressed);
}

std::string url(const UserPreset& preset, std::size_t maxLength) {
    if (auto full = url(dictionary(preset, true)); full && full->size() <= maxLength) return *full;
    if (auto reduced = url(dictionary(preset, false))) return *reduced;
    return landingAddress();
}

std::optional<std::string> payload(std::string_view link) {
    return acceptedPayload(link, std::numeric_limits<std::size_t>::max());
}

std::optional<LookAdjustments> adjustments(const json& a) {
    if (!a.is_object()) return std::nullopt;
    json longForm = json::object();
    forEachLookAdjustmentsField([&](const auto& f) {
        if (f.linkKey.empty()) return;
        const auto it = a.find(std::string(f.linkKey));
        if (it == a.end()) return;
        if (auto v = longValue(*it, std::type_identity<FieldValue<decltype(f)>>{})) longForm[std::string(f.key)] = *v;
    });
    std::optional<LookAdjustments> result;
    try {
        result = LookAdjustments::fromJson(longForm);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
    result->denoise = std::nullopt;
    result->masks = std::nullopt;
    return result;
}

std::optional<UserPreset> preset(std::string_view link) {
    const auto value = acceptedPayload(link, kMaxPayloadCharacters);
    if (!value || value->empty() || (*value)[0] != kPayloadVersion) return std::nullopt;
    // An empty text decodes to no bytes, which the inflater refuses.
    const auto compressed = base64urlDecode(std::string_view(*value).substr(1));
    if (!compressed) return std::nullopt;
    if (compressed->size() > kMaxCompressedBytes) return std::nullopt;
    const auto text = inflateRawBounded(*compressed, kInflateBufferBytes);
    if (!text) return std::nullopt;
    const std::optional<json> parsed = tryParseJson<json>(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& document = *parsed;

    const auto lookMember = document.find("l");
    if (lookMember == document.end() || !lookMember->is_string()) return std::nullopt;
    const auto parsedLook = photoLookFromRaw(lookMember->get_ref<const std::string&>());
    if (!parsedLook) return std::nullopt;
    const PhotoLook look = *parsedLook == PhotoLook::auto_ ? PhotoLook::natural : *parsedLook;

    double strength = 0.6;
    if (const auto it = document.find("s"); it != document.end()) {
        const auto s = finiteNumber(*it);
        if (!s) return std::nullopt;
        strength = std::clamp(*s, 0.0, 1.0);
    }
    double exposure = 0;
    if (const auto it = document.find("e"); it != document.end()) {
        const auto e = finiteNumber(*it);
        if (!e) return std::nullopt;
        exposure = std::clamp(*e, -2.0, 2.0);
    }

    LookRecipe recipe;
    recipe.look = look;
    recipe.strength = strength;
    recipe.exposure = exposure;
    recipe.aspect = FrameAspect::native;
    recipe.flash = FlashMode::off;
    recipe.gel = FlashGel::cto;
    recipe.aperture = std::nullopt;
    recipe.crop = std::nullopt;
    recipe.version = LookRecipe::currentVersion;
    recipe.healSpots.clear();
    recipe.adjustments = std::nullopt;
    if (const auto it = document.find("a"); it != document.end() && it->is_object()) {
        auto a = adjustments(*it);
        if (a && !(*a == LookAdjustments::defaultValue())) recipe.adjustments = std::move(a);
    }

    std::string name;
    if (const auto it = document.find("n"); it != document.end() && it->is_string())
        name = cleanedName(it->get_ref<const std::string&>());
    if (name.empty()) name = std::string(displayName(look));
    return UserPreset::make(std::move(name), recipe);
}

}  // namespace FilmLink
}  // namespace quorvel
