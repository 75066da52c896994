#include "model/SyncGroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/LookRecipe.hpp"
#include "platform/text/NumberText.hpp"

namespace quorvel {
namespace {

struct GroupRow {
    SyncGroup group;
    std::string_view raw;
    std::string_view title;
    std::string_view icon;
};

constexpr GroupRow kGroups[] = {
    {SyncGroup::film, "film", "Film", "film"},
    {SyncGroup::light, "light", "Light", "sun.max"},
    {SyncGroup::color, "color", "Color", "thermometer.medium"},
    {SyncGroup::hsl, "hsl", "HSL", "paintpalette"},
    {SyncGroup::curve, "curve", "Curve", "point.topleft.down.to.point.bottomright.curvepath"},
    {SyncGroup::grade, "grade", "Grade", "circle.lefthalf.filled"},
    {SyncGroup::effects, "effects", "Effects", "sparkles"},
    {SyncGroup::detail, "detail", "Detail", "triangle"},
    {SyncGroup::format, "format", "Format", "crop"},
    {SyncGroup::depth, "depth", "Depth", "camera.aperture"},
    {SyncGroup::masks, "masks", "Masks", "circle.dashed"},
};

const GroupRow& row(SyncGroup g) { return kGroups[static_cast<std::size_t>(g)]; }

bool isIdentity(const ToneCurves& c) {
    const auto& id = ToneCurves::identityCurve();
    return c.master == id && c.red == id && c.green == id && c.blue == id;
}

std::string_view shortAspectTitle(FrameAspect a) {
    switch (a) {
        case FrameAspect::square: return "Square";
        case FrameAspect::native: return "Mini";
        case FrameAspect::wide: return "Wide";
        case FrameAspect::r16x9: return "16:9";
        case FrameAspect::r185: return "1.85";
        case FrameAspect::r239: return "2.39";
    }
    return {};
}

}  // namespace

std::string_view rawValue(SyncGroup group) { return row(group).raw; }

std::optional<SyncGroup> syncGroupFromRaw(std::string_view raw) {
    for (const GroupRow& r : kGroups)
        if (r.raw == raw) return r.group;
    return std::nullopt;
}

std::string_view title(SyncGroup group) { return row(group).title; }

std::string_view icon(SyncGroup group) { return row(group).icon; }

const SyncGroupSet& defaultSyncGroups() {
    static const SyncGroupSet groups = [] {
        SyncGroupSet all(kAllSyncGroups.begin(), kAllSyncGroups.end());
        all.erase(SyncGroup::format);
        all.erase(SyncGroup::depth);
        all.erase(SyncGroup::masks);
        return all;
    }();
    return groups;
}

LookRecipe applyingGroups(const LookRecipe& target, const SyncGroupSet& groups, const LookRecipe& source) {
    LookRecipe r = target;
    LookAdjustments a = target.resolvedAdjustments();
    const LookAdjustments& b = source.resolvedAdjustments();
    for (SyncGroup g : groups) {
        switch (g) {
            case SyncGroup::film:
                r.look = source.look;
                r.strength = source.strength;
                break;
            case SyncGroup::light:
                r.exposure = source.exposure;
                a.contrast = b.contrast;
                a.highlights = b.highlights;
                a.shadows = b.shadows;
                break;
            case SyncGroup::color:
                a.temperature = b.temperature;
                a.tint = b.tint;
                a.vibrance = b.vibrance;
                a.saturation = b.saturation;
                break;
            case SyncGroup::hsl: a.hsl = b.hsl; break;
            case SyncGroup::curve: a.curves = b.curves; break;
            case SyncGroup::grade: a.grading = b.grading; break;
            case SyncGroup::effects:
                a.clarity = b.clarity;
                a.vignette = b.vignette;
                a.grain = b.grain;
                a.halation = b.halation;
                a.bloom = b.bloom;
                break;
            case SyncGroup::detail:
                a.whites = b.whites;
                a.blacks = b.blacks;
                a.sharpening = b.sharpening;
                a.noiseReduction = b.noiseReduction;
                a.denoise = b.denoise;
                break;
            case SyncGroup::format:
                r.aspect = source.aspect;
                r.crop = source.crop;
                break;
            case SyncGroup::depth: r.aperture = source.aperture; break;
            case SyncGroup::masks:
                // An empty list never reaches a recipe: no masks means absent.
                if (b.masks && !b.masks->empty())
                    a.masks = b.masks;
                else
                    a.masks = std::nullopt;
                break;
        }
    }
    if (a == LookAdjustments::defaultValue())
        r.adjustments = std::nullopt;
    else
        r.adjustments = std::move(a);
    return r;
}

std::string settingsSummary(const LookRecipe& recipe, const SyncGroupSet& groups) {
    const LookAdjustments& a = recipe.resolvedAdjustments();
    std::vector<std::string> items;
    for (SyncGroup g : kAllSyncGroups) {
        if (!groups.contains(g)) continue;
        switch (g) {
            case SyncGroup::film:
                if (recipe.look == PhotoLook::natural) {
                    items.emplace_back("Natural");
                } else {
                    const double percent = std::round(recipe.strength * 100.0);
                    char amount[400] = "0";
                    if (std::isfinite(percent)) std::snprintf(amount, sizeof amount, "%.0f", percent + 0.0);
                    items.push_back(std::string(displayName(recipe.look)) + " " + amount);
                }
                break;
            case SyncGroup::light:
                if (recipe.exposure != 0 || a.contrast != 0 || a.highlights != 0 || a.shadows != 0)
                    items.emplace_back(title(g));
                break;
            case SyncGroup::color:
                if (a.temperature != 0 || a.tint != 0 || a.vibrance != 0 || a.saturation != 0)
                    items.emplace_back(title(g));
                break;
            case SyncGroup::hsl: {
                const auto& zero = HSLAdjustments::zeroBands();
                if (a.hsl.hue != zero || a.hsl.saturation != zero || a.hsl.luminance != zero)
                    items.emplace_back(title(g));
                break;
            }
            case SyncGroup::curve:
                if (!isIdentity(a.curves)) items.emplace_back(title(g));
                break;
            case SyncGroup::grade:
                if (a.grading.shadowAmount != 0 || a.grading.highlightAmount != 0) items.emplace_back(title(g));
                break;
            case SyncGroup::effects:
                if (a.clarity != 0 || a.vignette != 0 || a.grain != 0 || a.halation || a.bloom)
                    items.emplace_back(title(g));
                break;
            case SyncGroup::detail:
                if (a.whites != 0 || a.blacks != 0 || a.sharpening != 0 || a.noiseReduction != 0 || a.denoise)
                    items.emplace_back(title(g));
                break;
            case SyncGroup::format:
                if (!recipe.crop)
                    items.emplace_back(shortAspectTitle(recipe.aspect));
                else if (recipe.crop->clamped() == CropBox::identity())
                    items.emplace_back("Full frame");
                else
                    items.emplace_back("Crop");
                break;
            case SyncGroup::depth:
                if (recipe.aperture) items.push_back("f/" + formatLocalized(*recipe.aperture, 1));
                break;
            case SyncGroup::masks:
                if (a.masks && !a.masks->empty()) items.push_back("Masks (" + std::to_string(a.masks->size()) + ")");
                break;
        }
    }
    if (items.empty()) return "No edits";
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) text += " \u00B7 " + items[i];
    return text;
}

}  // namespace quorvel
