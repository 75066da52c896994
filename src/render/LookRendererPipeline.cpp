// The develop pipeline: decode (at a reduced scale when the requested edge allows), flash
// merge, heal, geometry and downsampling make the base, which previews cache; the exposure,
// portrait, adjustment, look, texture and mask stages run on every render.
#include "model/FlashMode.hpp"
#include "model/LookAdjustments.hpp"
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Image.hpp"
#include "render/AdjustLUT.hpp"
#include "render/CropGeometry.hpp"
#include "render/DraftPixels.hpp"
#include "render/HealStage.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderEffects.hpp"
#include "render/RenderErrors.hpp"
#include "render/detail/ProbedOriginal.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace quorvel {

LookRenderer::LookRenderer(std::shared_ptr<PortraitStages> portrait, std::shared_ptr<LocalMaskStage> masks,
                           std::shared_ptr<RawDecoder> rawDecoder)
    : portraitStages(std::move(portrait)),
      localMasks(std::move(masks)),
      rawDecoder_(rawDecoder ? std::move(rawDecoder) : std::shared_ptr<RawDecoder>(makeLibRawDecoder(2))) {
    if (!portraitStages || !localMasks)
        throw std::invalid_argument("A renderer needs its portrait steps and local mask stage.");
}

void LookRenderer::purgeCaches() const {
    contexts->purge();
    previewBases->purge();
    AdjustLUT::purgeCache();
    RenderEffects::purgeGrainCache();
    forgetLookStageResults();
    localMasks->purge();
    portraitStages->purge();
    DraftPixels::clear();
    releaseKeptRawData();
    Image::releasePooledBuffers();
}

PortraitSubject LookRenderer::portraitSubject(const CapturedPhoto& photo, const LookRecipe& recipe,
                                              std::stop_token stop) const {
    LookRecipe geometry;
    geometry.aspect = recipe.aspect;
    geometry.crop = recipe.crop;
    return PortraitSubject{photo.id, recipe.aspect, recipe.crop,
                           [this, &photo, geometry, stop] { return maskSourceImage(photo, geometry, true, stop); },
                           stop};
}

bool LookRenderer::cachesPreviewBasesFrom(const UserDefaults& defaults) {
    return !defaults.getBool(kNoPreviewCacheKey).value_or(false);
}

namespace {

double clampedExposure(double ev) { return std::isfinite(ev) ? std::clamp(ev, -2.0, 2.0) : 0.0; }

bool isStudioLook(PhotoLook look) {
    return look == PhotoLook::studioGrey || look == PhotoLook::lowKey || look == PhotoLook::highKey ||
           look == PhotoLook::corvane;
}

Image toOrigin(const Image& image) {
    const Rect e = image.extent();
    return (e.x == 0 && e.y == 0) ? image : imaging::translate(image, -e.x, -e.y);
}

PixelSize uprightOf(PixelSize stored, int orientation) {
    return orientation >= 5 ? PixelSize{stored.height, stored.width} : stored;
}

// Whether a decode at `scale` of the full size still gives the recipe's crop frame at least
// `maximumEdge` pixels on its long side (straighten zoom included), with two pixels of
// margin for rounding.
bool reducedScaleFits(const LookRecipe& recipe, PixelSize upright, double maximumEdge, double scale) {
    const CropGeometry g = CropGeometry::of(recipe, upright.width, upright.height);
    const Rect f = g.frame();
    const double frameLong = std::max(f.width, f.height) / std::max(g.zoom(), 1.0);
    if (!(frameLong > 0)) return false;
    return frameLong * scale - 2 >= maximumEdge;
}

// The largest JPEG DCT scaling denominator whose decode still fits.
int jpegDenominator(const LookRecipe& recipe, PixelSize upright, double maximumEdge) {
    for (int d : {8, 4, 2})
        if (reducedScaleFits(recipe, upright, maximumEdge, 1.0 / d)) return d;
    return 1;
}


struct Decoded {
    Image image;
    LookInputSource source = LookInputSource::processed;
    double lookExposure = 0;
    std::optional<std::string> decoderVersion;
    double scale = 1.0;  // of the decode relative to the full-size original
    std::optional<PixelSize> uprightSize;  // of the full-size original, when the scale does not give it
    std::shared_ptr<const ImageProperties> rawProperties;
};

Decoded decodeProcessed(std::span<const std::uint8_t> data, double decodeExposure, int denominator) {
    Decoded d;
    try {
        DecodeOptions options;
        options.scaleDenominator = denominator;
        d.image = decodeImage(data, options);
    } catch (const CodecError& e) {
        if (e.kind() == CodecErrorKind::invalidDimensions) throw RenderError::invalidDimensions();
        throw RenderError::invalidSource();
    }
    if (d.image.isEmpty()) throw RenderError::invalidSource();
    d.source = LookInputSource::processed;
    d.lookExposure = decodeExposure;
    d.scale = 1.0 / denominator;
    return d;
}

struct RawRequest {
    double decodeExposure = 0;
    bool isNatural = false;
    bool previewSized = false;
    const OutOfLine<LookAdjustments>* adjustments = nullptr;  // the recipe's own
    // The scale to decode at, given the file's native size; none: full size.
    std::function<double(PixelSize)> scaleFor;
    // The editor's previews keep the unpacked file, so the settled picture after a drag of
    // the decode's exposure or white balance does not read and unpack it again.
    bool keepsUnpackedData = false;
};

// `data` is the caller's shared buffer: the filter reads it in place.
Decoded decodeRaw(RawDecoder& decoder, const SharedBytes& data, ImageType type, const RawRequest& r) {
    std::unique_ptr<RawFilter> filter;
    try {
        filter = decoder.makeFilter(data, type);
    } catch (const CodecError&) {
        throw RenderError::rawUnavailable();
    }
    if (!filter) throw RenderError::rawUnavailable();
    const PixelSize native = filter->nativeSize();
    validatedPixelSize(Rect{0, 0, double(native.width), double(native.height)});
    const auto version = chooseDecoderVersion(filter->supportedDecoderVersions(), r.previewSized, type == ImageType::dng);
    if (!version) throw RenderError::rawUnavailable();
    const RawCapabilities caps = filter->capabilities();
    RawSettings& s = filter->settings;
    s.decoderVersion = *version;
    s.scaleFactor = r.scaleFor ? r.scaleFor(native) : 1.0;
    s.draftMode = false;
    s.exposure = r.decodeExposure;
    s.extendedDynamicRangeAmount = 0;
    if (caps.highlightRecovery) s.highlightRecoveryEnabled = true;
    if (r.isNatural) {
        if (caps.sharpness) s.sharpnessAmount = 0;
        if (caps.detail) s.detailAmount = 0;
        if (caps.luminanceNoiseReduction) s.luminanceNoiseReductionAmount = 0;
        if (caps.colorNoiseReduction) s.colorNoiseReductionAmount = 0;
        if (caps.moireReduction) s.moireReductionAmount = 0;
        s.shadowBias = 0;
        s.boostShadowAmount = 0;
        if (caps.contrast) s.contrastAmount = 0;
        if (caps.highlightRecovery) s.highlightRecoveryEnabled = false;
    }
    if (r.adjustments && *r.adjustments) AdjustLUT::configureRAWFilter(*filter, **r.adjustments);
    filter->keepsUnpackedData = r.keepsUnpackedData;
    Decoded d;
    try {
        d.image = filter->outputImage();
    } catch (const CodecError& e) {
        if (e.kind() == CodecErrorKind::invalidDimensions) throw RenderError::invalidDimensions();
        throw RenderError::rawUnavailable();
    }
    if (d.image.isEmpty()) throw RenderError::rawUnavailable();
    d.source = LookInputSource::rawDecode;
    d.lookExposure = 0;
    d.decoderVersion = *version;
    d.scale = s.scaleFactor <= 0.5 ? 0.5 : 1.0;
    d.rawProperties = std::make_shared<const ImageProperties>(filter->properties());
    return d;
}

// The flash-off frame; any failure gives nothing and the render shows the flash frame alone.
std::optional<Image> decodeAmbient(RawDecoder& decoder, std::span<const std::uint8_t> data, CaptureFormat format,
                                   const RawRequest& r) {
    try {
        const ImageType type = sniffImageType(data);
        if (type == ImageType::unknown) return std::nullopt;
        if (isRawType(type)) {
            if (format == CaptureFormat::processed) return std::nullopt;
            return decodeRaw(decoder, copySharedBytes(data), type, r).image;
        }
        return decodeImage(data);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

RenderResult LookRenderer::renderImage(const CapturedPhoto& photo, const LookRecipe& recipe,
                                       std::optional<double> maximumEdge, bool interactive, bool usesBaseCache,
                                       RenderingContext context, std::stop_token stop, bool previewForms) const {
    const auto step = [&](std::string_view name) {
        if (stepObserver) stepObserver(name);
    };
    // 1. Cancellation, then the version, before the original is touched.
    throwIfCancelled(stop);
    if (auto message = recipe.unsupportedVersionMessage())
        throw RenderError::unsupportedRecipeVersion(recipe.version, std::move(*message));
    // 2. Probe.
    step("probe");
    const std::shared_ptr<const ProbedOriginal> probedOriginal = detail::probeOriginal(photo);
    const ProbedOriginal& probed = *probedOriginal;
    const bool isRawFormat = photo.format != CaptureFormat::processed;
    // 3. Interactive neutral base: exposure and white balance come after the base, so one
    // cached base serves every tick of a drag of those sliders.
    const bool neutral = interactive && maximumEdge && usesBaseCache && cachesPreviewBases && isRawFormat;
    LookRecipe decodeRecipe = recipe;
    if (neutral) {
        decodeRecipe.exposure = 0;
        if (decodeRecipe.adjustments) {
            decodeRecipe.adjustments->temperature = 0;
            decodeRecipe.adjustments->tint = 0;
        }
    }
    // 4. Cache lookup.
    std::optional<PreviewBaseKey> key;
    std::optional<PreviewBase> base;
    if (usesBaseCache && maximumEdge && cachesPreviewBases) {
        key = PreviewBaseKey::make(photo, decodeRecipe, *maximumEdge);
        base = previewBases->get(*key);
        if (base) {
            step("cacheHit");
        } else if (auto larger = previewBases->largerBase(*key)) {
            step("cacheLarger");
            const Rect e = larger->working.extent();
            const double longSide = std::max(e.width, e.height);
            if (*maximumEdge < longSide) {
                PreviewBase smaller = *larger;
                smaller.working = imaging::scale(toOrigin(larger->working), *maximumEdge / longSide,
                                                 imaging::ScaleQuality::area);
                smaller.generation = PreviewBase::nextGeneration();
                if (auto stored = materialize(smaller)) {
                    previewBases->put(*key, *stored);
                    base = *stored;
                } else {
                    base = smaller;
                }
            } else {
                previewBases->put(*key, *larger);
                base = *larger;
            }
        }
    }
    if (!base) {
        // 5. Decode.
        step("decode");
        const double decodeExposure = clampedExposure(decodeRecipe.exposure);
        const bool isNatural = recipe.look == PhotoLook::natural;
        const bool merges = usesAmbientFrame(decodeRecipe.flash) && photo.ambientData.has_value();
        // Reduced-scale decode: only when the frame needs no more pixels than that scale gives
        // and no second frame has to match it.
        const bool mayReduce = maximumEdge && !merges;
        RawRequest request{decodeExposure, isNatural, maximumEdge.has_value(), &decodeRecipe.adjustments, {}};
        request.keepsUnpackedData = previewForms && maximumEdge.has_value();
        Decoded decoded;
        const bool dragPair = decodeRecipe.flash == FlashMode::drag && probed.isRaw && photo.ambientData &&
                              isProcessedImage(*photo.ambientData) && photo.processedPreviewData &&
                              isProcessedImage(*photo.processedPreviewData);
        if (dragPair) {
            decoded = decodeProcessed(*photo.processedPreviewData, decodeExposure, 1);
        } else if (!isRawFormat) {
            if (probed.isRaw) throw RenderError::invalidSource();
            const int denominator = (mayReduce && probed.type == ImageType::jpeg)
                                        ? jpegDenominator(decodeRecipe, probed.uprightSize, *maximumEdge)
                                        : 1;
            decoded = decodeProcessed(photo.original(), decodeExposure, denominator);
        } else {
            if (!probed.isRaw) throw RenderError::rawUnavailable();
            // LibRaw's half-size path: no demosaic, a quarter of the pixels. When nothing
            // between the decode and the downsample below needs the half-size picture (no
            // spots to heal, no turn, straighten or crop), the decoder shrinks it to the
            // preview's size itself as it converts: the same picture, without the large one
            // in between. Its long side is then the one the downsample would give.
            std::optional<PixelSize> halfUpright;
            request.scaleFor = [&](PixelSize native) {
                const PixelSize upright = uprightOf(native, probed.properties.orientation);
                if (!mayReduce || !reducedScaleFits(decodeRecipe, upright, *maximumEdge, 0.5)) return 1.0;
                const PixelSize half{(upright.width + 1) / 2, (upright.height + 1) / 2};
                const double halfLong = std::max(half.width, half.height);
                if (decodeRecipe.healSpots.empty() &&
                    CropGeometry::of(decodeRecipe, half.width, half.height).isIdentity() && *maximumEdge < halfLong) {
                    halfUpright = half;
                    return 0.5 * (*maximumEdge / halfLong);
                }
                return 0.5;
            };
            decoded = decodeRaw(*rawDecoder_, photo.originalData, probed.type, request);
            if (halfUpright) decoded.uprightSize = PixelSize{2 * halfUpright->width, 2 * halfUpright->height};
        }
        // 6.1 Flash merge.
        Image image = decoded.image;
        std::optional<Image> ambient;
        if (merges) {
            RawRequest full = request;
            full.scaleFor = {};
            full.keepsUnpackedData = false;  // a copy of the frame's bytes each time: never found again
            ambient = decodeAmbient(*rawDecoder_, *photo.ambientData, photo.format, full);
        }
        if (ambient) {
            step("flashMerge");
            const auto fe = RenderEffects::captureExposure(photo.original());
            const auto ae = RenderEffects::captureExposure(*photo.ambientData);
            const double ratio = (fe && ae && *ae > 0) ? *fe / *ae : 1.0;
            if (decodeRecipe.flash == FlashMode::fill)
                image = RenderEffects::fillFlash(toOrigin(image), toOrigin(*ambient), ratio, 0.12);
            else
                image = RenderEffects::flashBlend(toOrigin(image), toOrigin(*ambient), decodeRecipe.flash,
                                                  decodeRecipe.gel, ratio);
        } else if (decodeRecipe.flash == FlashMode::direct) {
            step("flashMerge");
            image = RenderEffects::directFlash(toOrigin(image));
        }
        // 6.2 Upright size: of the full-size original, also after a reduced decode.
        const PixelSize decodedSize = validatedPixelSize(image.extent());
        PixelSize uprightSize = decodedSize;
        if (decoded.uprightSize) {
            uprightSize = *decoded.uprightSize;
        } else if (decoded.scale < 1.0) {
            if (decoded.source == LookInputSource::processed) {
                uprightSize = probed.uprightSize;
            } else {
                uprightSize = PixelSize{int(std::lround(decodedSize.width / decoded.scale)),
                                        int(std::lround(decodedSize.height / decoded.scale))};
            }
        }
        image = toOrigin(image);
        if (image.width() != decodedSize.width || image.height() != decodedSize.height)
            image = imaging::crop(image, Rect{0, 0, double(decodedSize.width), double(decodedSize.height)});
        // 6.3 Heal spots.
        if (!decodeRecipe.healSpots.empty()) {
            step("heal");
            image = HealStage::apply(image, decodeRecipe.healSpots, FrameAspect::native, decodedSize.width,
                                     decodedSize.height, stop);
        }
        // 6.4 Geometry.
        step("geometry");
        image = applyGeometry(image, decodeRecipe);
        // 6.5 Downsample.
        const double s = std::max(image.extent().width, image.extent().height);
        if (maximumEdge && *maximumEdge < s) {
            step("downsample");
            image = imaging::scale(toOrigin(image), *maximumEdge / s, imaging::ScaleQuality::area);
        }
        base = PreviewBase{image, decoded.lookExposure, decoded.source, decoded.decoderVersion, uprightSize,
                           decoded.rawProperties, PreviewBase::nextGeneration()};
        // 6.6 Store.
        if (key) {
            if (auto stored = materialize(*base)) {
                previewBases->put(*key, *stored);
                base = *stored;
            }
        }
    }
    Image image = base->working;
    double lookExposure = base->lookExposure;
    // 7. Exposure and white balance of a neutral base.
    if (neutral && base->source == LookInputSource::rawDecode) {
        const double ev = clampedExposure(recipe.exposure);
        if (std::isfinite(recipe.exposure) && ev != 0) {
            step("neutralExposure");
            image = imaging::crop(imaging::exposureAdjust(image, ev), base->working.extent());
        }
        if (recipe.adjustments && (recipe.adjustments->temperature != 0 || recipe.adjustments->tint != 0)) {
            step("neutralWhiteBalance");
            const double mired = std::max(153.84615384615384 - 0.8 * recipe.adjustments->temperature, 40.0);
            image = imaging::crop(
                imaging::temperatureAndTint(image, {1'000'000.0 / mired, recipe.adjustments->tint / -100.0 * 60.0}),
                base->working.extent());
        }
    }
    if (base->source == LookInputSource::processed) lookExposure = clampedExposure(recipe.exposure);
    // 8. Final dimensions.
    const PixelSize size = validatedPixelSize(image.extent());
    // 9. Portrait.
    // Every size of the photo uses the face decision made on its mask source.
    const bool accurate = !maximumEdge.has_value();
    if (!recipe.aperture) {
        if (isStudioLook(recipe.look)) {
            step("studio");
            const PortraitSubject subject = portraitSubject(photo, recipe, stop);
            if (auto lit = portraitStages->studio(image, recipe.look, recipe.strength, accurate, &subject))
                image = *lit;
        }
    } else {
        step("depthOfField");
        const DepthMattes mattes = depthMattes(photo, recipe, base->uprightSize.width, base->uprightSize.height,
                                               image.extent());
        const PortraitSubject subject = portraitSubject(photo, recipe, stop);
        image = portraitStages->depthOfField(image, recipe, mattes, accurate, &subject);
    }
    // 10. Look exposure.
    if (lookExposure != 0) {
        step("lookExposure");
        image = imaging::exposureAdjust(image, lookExposure);
        if (image.isEmpty()) throw RenderError::filterFailed("Exposure");
    }
    const bool adjusted = recipe.adjustments && !recipe.adjustments->isDefault();
    // 11. Built-in adjustment filters.
    if (adjusted) {
        step("builtinAdjustments");
        // A RAW decode's own reading of the file, else the probe's.
        const ImageProperties& properties = base->rawProperties ? *base->rawProperties : probed.properties;
        image = AdjustLUT::builtinStages(image, *recipe.adjustments, base->source == LookInputSource::rawDecode,
                                         properties);
    }
    // 12. Look.
    step("look");
    const bool keeps = context == RenderingContext::editing;
    const bool previewStages = previewForms && maximumEdge.has_value();
    // What the look's input is made of, so a tick that changes only later sliders reuses the
    // look's result. Portrait stages depend on more than the recipe (faces, mattes): none then.
    std::optional<LookStageInput> lookInput;
    if (keeps && base->generation != 0 && !recipe.aperture && !isStudioLook(recipe.look)) {
        LookStageInput in;
        in.base = base->generation;
        in.source = base->source;
        if (neutral && base->source == LookInputSource::rawDecode) {
            in.neutralExposure = std::isfinite(recipe.exposure) ? clampedExposure(recipe.exposure) : 0.0;
            if (recipe.adjustments) {
                in.neutralTemperature = recipe.adjustments->temperature;
                in.neutralTint = recipe.adjustments->tint;
            }
        }
        in.lookExposure = lookExposure;
        if (adjusted) {
            const LookAdjustments& a = *recipe.adjustments;
            in.builtin = LookStageInput::Builtin{a.temperature, a.tint, a.noiseReduction, a.highlights, a.shadows,
                                                 a.denoise};
        }
        lookInput = in;
    }
    bool lookKept = false;
    image = lookStage(image, recipe, base->source, false, lookInput ? &*lookInput : nullptr, previewStages, &lookKept);
    if (lookKept) step("lookKept");
    // 13. Adjustment cube; a drag's tick looks a tone-only cube up through draft tables.
    if (adjusted) {
        step("adjustmentCube");
        image = AdjustLUT::apply(image, *recipe.adjustments, false, interactive);
    }
    // 14. Glow and grain.
    step("filmTexture");
    image = RenderEffects::filmTexture(image, recipe.filmTexture(), false, keeps, previewStages);
    // 15. Crop to the final size.
    const Rect e = image.extent();
    if (e.x != 0 || e.y != 0 || image.width() != size.width || image.height() != size.height)
        image = imaging::crop(image, Rect{0, 0, double(size.width), double(size.height)});
    // 16. Local masks.
    step("localMasks");
    static const std::vector<UserMask> noMasks;
    const std::vector<UserMask>& masks =
        (recipe.adjustments && recipe.adjustments->masks) ? *recipe.adjustments->masks : noMasks;
    const bool previewSized = maximumEdge.has_value();
    image = localMasks->apply(image, masks, photo, recipe,
                              [&] { return maskSourceImage(photo, recipe, previewSized, stop); });
    // 17.
    return RenderResult{image, base->decoderVersion, base->uprightSize};
}

Image LookRenderer::maskSourceImage(const CapturedPhoto& photo, const LookRecipe& recipe, bool previewSized,
                                    std::stop_token stop) const {
    constexpr double kLongEdge = 1024;
    throwIfCancelled(stop);
    const std::shared_ptr<const ProbedOriginal> probed = detail::probeOriginal(photo);
    const ImageType type = probed->type;
    const bool rawFormat = photo.format != CaptureFormat::processed;
    // Only the geometry of the recipe reaches the mask source.
    LookRecipe geometry;
    geometry.aspect = recipe.aspect;
    geometry.crop = recipe.crop;
    Image image;
    if (probed->isRaw) {
        if (!rawFormat) throw RenderError::invalidSource();
        const int orientation = probed->properties.orientation;
        // Exposure 0 and the decoder's own rendering off, as for the natural look.
        RawRequest request{0, true, previewSized, nullptr, {}};
        request.scaleFor = [&](PixelSize native) {
            return reducedScaleFits(geometry, uprightOf(native, orientation), kLongEdge, 0.5) ? 0.5 : 1.0;
        };
        image = decodeRaw(*rawDecoder_, photo.originalData, type, request).image;
    } else {
        if (rawFormat) throw RenderError::rawUnavailable();
        const int denominator = type == ImageType::jpeg ? jpegDenominator(geometry, probed->uprightSize, kLongEdge) : 1;
        image = decodeProcessed(photo.original(), 0, denominator).image;
    }
    image = applyGeometry(toOrigin(image), geometry);
    const double longSide = std::max(image.extent().width, image.extent().height);
    if (longSide > kLongEdge) image = imaging::scale(toOrigin(image), kLongEdge / longSide, imaging::ScaleQuality::area);
    return image;
}

}  // namespace quorvel
