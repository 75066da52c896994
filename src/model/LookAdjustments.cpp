#include "model/LookAdjustments.hpp"

#include <algorithm>

#include "model/detail/Json.hpp"

namespace quorvel {

using detail::json;
using detail::ordered_json;

const LookAdjustments& LookAdjustments::defaultValue() {
    static const LookAdjustments neutral{};
    return neutral;
}

bool LookAdjustments::CubeKey::isIdentity() const {
    for (double v : {contrast, highlights, shadows, whites, blacks, vibrance, saturation})
        if (v != 0) return false;
    const auto& id = ToneCurves::identityCurve();
    if (curves.master != id || curves.red != id || curves.green != id || curves.blue != id) return false;
    const auto& zeros = HSLAdjustments::zeroBands();
    if (hsl.hue != zeros || hsl.saturation != zeros || hsl.luminance != zeros) return false;
    return grading.shadowAmount == 0 && grading.highlightAmount == 0;
}

LookAdjustments::CubeKey LookAdjustments::cubeKey() const {
    CubeKey k;
    k.contrast = contrast;
    k.highlights = std::max(highlights, 0.0);
    k.shadows = std::min(shadows, 0.0);
    k.whites = whites;
    k.blacks = blacks;
    k.vibrance = vibrance;
    k.saturation = saturation;
    k.curves = curves;
    k.hsl = hsl;
    k.grading = grading;
    return k;
}

namespace {

struct Slider {
    const char* key;
    double LookAdjustments::*field;
    double low;
};

constexpr Slider kSliders[] = {
    {"contrast", &LookAdjustments::contrast, -100},       {"highlights", &LookAdjustments::highlights, -100},
    {"shadows", &LookAdjustments::shadows, -100},         {"whites", &LookAdjustments::whites, -100},
    {"blacks", &LookAdjustments::blacks, -100},           {"temperature", &LookAdjustments::temperature, -100},
    {"tint", &LookAdjustments::tint, -100},               {"vibrance", &LookAdjustments::vibrance, -100},
    {"saturation", &LookAdjustments::saturation, -100},   {"clarity", &LookAdjustments::clarity, -100},
    {"vignette", &LookAdjustments::vignette, -100},       {"grain", &LookAdjustments::grain, 0},
    {"sharpening", &LookAdjustments::sharpening, 0},      {"noiseReduction", &LookAdjustments::noiseReduction, 0},
};

// Reads an optional part; a damaged value gives nothing instead of failing the adjustments.
template <class T>
std::optional<T> tolerant(const json& obj, const char* key) {
    const json* v = detail::member(obj, key);
    if (!v) return std::nullopt;
    try {
        return T::fromJson(*v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

ordered_json LookAdjustments::toJson() const {
    ordered_json j = ordered_json::object();
    for (const auto& s : kSliders) j[s.key] = detail::encodable(this->*s.field, "LookAdjustments", s.key);
    j["curves"] = curves.toJson();
    j["hsl"] = hsl.toJson();
    j["grading"] = grading.toJson();
    if (denoise) j["denoise"] = denoise->toJson();
    if (halation) j["halation"] = detail::encodable(*halation, "LookAdjustments", "halation");
    if (bloom) j["bloom"] = detail::encodable(*bloom, "LookAdjustments", "bloom");
    if (masks) {
        ordered_json list = ordered_json::array();
        for (const auto& m : *masks) list.push_back(m.toJson());
        j["masks"] = std::move(list);
    }
    return j;
}

LookAdjustments LookAdjustments::fromJson(const json& j) {
    detail::requireObject(j, "LookAdjustments");
    LookAdjustments a;
    for (const auto& s : kSliders)
        if (auto v = detail::finiteNumber(j, s.key)) a.*s.field = detail::clampTo(*v, s.low, 100);
    if (auto c = tolerant<ToneCurves>(j, "curves")) a.curves = std::move(*c);
    if (auto h = tolerant<HSLAdjustments>(j, "hsl")) a.hsl = std::move(*h);
    if (auto g = tolerant<ColorGrading>(j, "grading")) a.grading = *g;
    a.denoise = tolerant<DenoiseSettings>(j, "denoise");
    if (auto v = detail::finiteNumber(j, "halation")) a.halation = detail::clampTo(*v, 0, 100);
    if (auto v = detail::finiteNumber(j, "bloom")) a.bloom = detail::clampTo(*v, 0, 100);
    // One damaged mask drops the whole list; an empty list is stored as absent.
    if (const json* list = detail::member(j, "masks"); list && list->is_array()) {
        std::vector<UserMask> masks;
        try {
            for (const auto& m : *list) masks.push_back(UserMask::fromJson(m));
        } catch (const std::exception&) {
            masks.clear();
        }
        if (!masks.empty()) a.masks = std::move(masks);
    }
    return a;
}

}  // namespace quorvel
