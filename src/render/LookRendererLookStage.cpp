// LookRenderer: the look stage, the finish filters and their compositing helpers.
#include "render/LookRenderer.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"
#include "render/RenderErrors.hpp"
#include "render/SceneMasks.hpp"
#include "render/detail/StageKernels.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

LookFinish LookRenderer::lookFinish(PhotoLook look) {
    switch (look) {
        case PhotoLook::cover: return {0, 0.35, 0.6, 0};
        case PhotoLook::portrait: return {0, 0, 0.6, 0.5};
        case PhotoLook::blockbuster: return {0, 0.3, 0.6, 0.4};
        case PhotoLook::prestige: return {0, 0.35, 0.6, 0.5};
        case PhotoLook::atlas: return {0, 0.25, 0.6, 0.35};
        case PhotoLook::billboard: return {0.5, 1.2, 0.6, 0};
        case PhotoLook::hdr: return {1, 1.4, 0.6, 0};
        case PhotoLook::postcard: return {0.35, 0.45, 0.6, 0};
        case PhotoLook::neon: return {0, 0, 0.6, 0.3};
        case PhotoLook::riviera: return {0, 0, 0.6, 0};
        case PhotoLook::monograph: return {0, 1, 0.6, 0.4};
        case PhotoLook::instant: return {0, 0, 0.6, 0.45};
        case PhotoLook::drama: return {0.45, 1.1, 0, 0.6};
        case PhotoLook::punch: return {0.2, 0.75, 0, 0};
        case PhotoLook::grit: return {0.3, 1.5, 0, 0.3};
        case PhotoLook::moody: return {0, 0.35, 0, 0.7};
        case PhotoLook::goldenPortrait:
        case PhotoLook::streetChrome:
        case PhotoLook::nightNeon:
        case PhotoLook::warmAmbient:
        case PhotoLook::alpineVista:
        case PhotoLook::silverMono:
        case PhotoLook::linen:
        case PhotoLook::honey:
        case PhotoLook::kiosk:
        case PhotoLook::mint: return {0, 0, 0.6, 0};
        case PhotoLook::afterhours: return {0, 0, 0.6, 0.25};
        default: return {};
    }
}

namespace {

// The last two results of the look stage. A slider that acts after the look (the adjustment
// cube, grain) leaves the stage's input as it was, so its ticks reuse the result. An entry is
// found by what its input is made of (LookStageInput), never by where the pixels live: a
// buffer freed and reused for other pixels must miss, and the same content made again into a
// new buffer (a look exposure or built-in adjustment redone on every tick) must hit. Entries
// hold their cube, so while held no other cube takes its address.
struct LookStageResult {
    LookStageInput input;
    Rect extent;
    int width;
    int height;
    int channels;
    std::shared_ptr<const imaging::ColorCube> cube;
    PhotoLook look;
    double strength;
    bool reduced;
    bool previewSized;
    Image output;
};

class LookStageMemo {
public:
    static constexpr std::size_t kLimit = 2;
    static constexpr std::size_t kLargestInput = std::size_t(64) << 20;  // previews only

    std::optional<Image> find(const LookStageInput& input, const Image& image, const imaging::ColorCube* cube,
                              PhotoLook look, double strength, bool reduced, bool previewSized) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->input == input && it->cube.get() == cube && it->look == look && it->strength == strength &&
                it->reduced == reduced && it->previewSized == previewSized && it->extent == image.extent() &&
                it->width == image.width() && it->height == image.height() && it->channels == image.channels()) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().output;
            }
        return std::nullopt;
    }
    void store(LookStageResult result, std::size_t inputBytes) {
        if (inputBytes > kLargestInput) return;
        std::lock_guard lock(mutex_);
        entries_.push_front(std::move(result));
        if (entries_.size() > kLimit) entries_.pop_back();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    std::mutex mutex_;
    std::list<LookStageResult> entries_;
};

LookStageMemo& lookStageMemo() {
    static LookStageMemo memo;
    return memo;
}

}  // namespace

void LookRenderer::forgetLookStageResults() { lookStageMemo().clear(); }

Image LookRenderer::lookStage(const Image& image, const LookRecipe& recipe, LookInputSource source, bool reduced,
                              const LookStageInput* input, bool previewSized, bool* kept) {
    if (kept) *kept = false;
    double s = 0.6;
    if (std::isfinite(recipe.strength)) s = std::min(std::max(recipe.strength, 0.0), 1.0);
    if (s == 0) return image;
    if (recipe.look == PhotoLook::natural || recipe.look == PhotoLook::auto_) return image;
    std::shared_ptr<const imaging::ColorCube> cube = LookLUT::cube(recipe.look, source, s);
    if (input) {
        if (auto found = lookStageMemo().find(*input, image, cube.get(), recipe.look, s, reduced, previewSized)) {
            if (kept) *kept = true;
            return *found;
        }
    }
    const LookFinish f = lookFinish(recipe.look);
    // Clarity spares skin by the input's skin mask, which reads the same colours as the
    // look's cube: both come from one lookup.
    std::optional<Image> graded, skin;
    if (f.clarity > 0) {
        if (auto both = imaging::colorCubeWithColorSpaceAndMask(image, *cube, *LookLUT::skinCube())) {
            graded = std::move(both->first);
            skin = std::move(both->second);
        }
    }
    if (!graded) graded = imaging::colorCubeWithColorSpace(image, *cube);
    if (!graded) throw RenderError::filterFailed("Look");
    const Image cropped = imaging::crop(*graded, image.extent());
    Image out = f.isNone() ? cropped
                           : finishFilters(cropped, image, reduced, s, f, previewSized, skin ? &*skin : nullptr);
    if (input)
        lookStageMemo().store(LookStageResult{*input, image.extent(), image.width(), image.height(), image.channels(),
                                              std::move(cube), recipe.look, s, reduced, previewSized, out},
                              image.bytes());
    return out;
}

Image LookRenderer::finishFilters(const Image& p, const Image& input, bool reduced, double s, const LookFinish& f,
                                  bool previewSized, const Image* skinMask) {
    const Rect e = p.extent();
    const double l = std::max(e.width, e.height);
    const double k = reduced ? 0.35 : 1.0;
    Image r = imaging::colorClamp(p);
    if (f.localTone > 0) {
        // The inverted, heavily blurred brightness laid over the picture in soft light lifts
        // dark regions and holds back bright ones.
        const Image grey = imaging::colorControls(r, 0);
        const Image inverted = imaging::colorInvert(SceneMasks::fastBlur(grey, 0.03 * l));
        const Image toned = imaging::softLightBlend(inverted, r);
        r = mix(r, toned, f.localTone * s);
    }
    std::optional<StageKernels::Vignette> vignette;
    if (f.vignette > 0) vignette = StageKernels::Vignette{e.midX(), e.midY(), 0.62 * l, s * f.vignette, 0.6};
    if (f.clarity > 0) {
        const double intensity = f.clarity * s * k;
        const Image blurred = previewSized ? StageKernels::previewBlur(r.clampedToExtent(), 0.012 * l)
                                           : StageKernels::stageBlur(r.clampedToExtent(), 0.012 * l);
        // The skin mask of the stage's input is white away from skin, so clarity spares skin.
        const Image skin = skinMask ? *skinMask : LookLUT::colorCubeFilter(input);
        if (StageKernels::fusable(r, blurred) && skin.channels() == 1 && skin.width() == r.width() &&
            skin.height() == r.height()) {
            // Without sharpening next, the vignette rides along.
            if (f.sharpen > 0 || !vignette) {
                r = StageKernels::maskedDetail(r, blurred, skin, float(intensity));
            } else {
                r = StageKernels::maskedDetail(r, blurred, skin, float(intensity), vignette);
                vignette.reset();
            }
        } else {
            const Image u = imaging::crop(imaging::unsharpMask(r.clampedToExtent(), 0.012 * l, intensity), e);
            r = imaging::crop(imaging::blendWithMask(u, r, skin), e);
        }
    }
    if (f.sharpen > 0) {
        const double radius = std::max(0.0005 * l, 1.0);
        const double intensity = (0.5 * s + 0.5) * f.sharpen * k;
        if (r.channels() == 3) {
            // Only the brightness of the detail is added, so sharpening adds no colour
            // fringes; that detail is the sharpened luminance, and the vignette rides along.
            const Image y = StageKernels::luma(r.clampedToExtent());
            return StageKernels::lumaDetailAndVignette(r, y, StageKernels::stageBlur(y, radius), float(intensity),
                                                       vignette);
        }
        const Image u = imaging::crop(imaging::unsharpMask(r.clampedToExtent(), radius, intensity), e);
        r = addLuminance(difference(u, r), r);
    }
    if (vignette)
        r = imaging::vignetteEffect(r, vignette->centreX, vignette->centreY, vignette->radius, vignette->intensity,
                                    vignette->falloff);
    return imaging::crop(r, e);
}

Image LookRenderer::mix(const Image& a, const Image& b, double amount) {
    const double t = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    return imaging::dissolve(a, b, t);
}

Image LookRenderer::difference(const Image& a, const Image& b) {
    imaging::ColorMatrix negate{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    return imaging::crop(imaging::additionCompositing(a, imaging::colorMatrix(b, negate)), a.extent());
}

Image LookRenderer::addLuminance(const Image& d, const Image& base) {
    const Color luma{0.2126f, 0.7152f, 0.0722f, 0};
    const imaging::ColorMatrix toLuma{luma, luma, luma, luma, {0, 0, 0, 0}};
    return imaging::crop(imaging::additionCompositing(base, imaging::colorMatrix(d, toLuma)), base.extent());
}

std::optional<double> LookRenderer::areaAverage(const Image& image) {
    const std::optional<Color> mean = imaging::areaAverage(image);
    if (!mean) return std::nullopt;
    const double red = std::isnan((*mean)[0]) ? 0.0 : std::clamp(double((*mean)[0]), 0.0, 1.0);
    return std::round(red * 255) / 255;
}

}  // namespace quorvel
