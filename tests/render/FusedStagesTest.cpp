// The look's finish and the film texture run as fused passes with a recursive blur and keep
// results across preview ticks. They must match the documented chain of image operations
// (direct blurs, one operation at a time) within an 8-bit level, and what they keep must
// never stand in for a render whose inputs changed.
#include "render/LookRenderer.hpp"
#include "render/RenderEffects.hpp"
#include "render/SceneMasks.hpp"
#include "render/detail/StageKernels.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "RenderTestSupport.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

using testing::colorfulPicture;
using testing::maxDifference;
using imaging::ColorMatrix;

constexpr double kOneLevel = 1.0 / 255;

TEST(FusedStages, StageBlurStaysNearTheGaussian) {
    // A unit step on a clamped one-channel image against the direct Gaussian: the direct
    // kernel up to sigma 4, the recursive one above, the reduced copy from sigma 16.
    const int w = 900, h = 8;
    ImageBuilder b(w, h, 1);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i) b.scanline(r)[i] = (i >= w / 2 ? 1.0f : 0.0f);
    const Image step = std::move(b).build(0, 0).clampedToExtent();
    for (double sigma : {3.0, 6.0, 15.0, 24.0, 72.0}) {
        SCOPED_TRACE(sigma);
        const Image fast = StageKernels::stageBlur(step, sigma);
        ASSERT_EQ(fast.extent(), step.extent());
        EXPECT_EQ(fast.edgeMode(), EdgeMode::clamped);
        EXPECT_LT(maxDifference(fast, imaging::gaussianBlur(step, sigma)), 0.013);
    }
}

TEST(FusedStages, PreviewBlurIsTheGaussianWhereverTheEdgesFall) {
    // A hard edge near each border and a bright corner spot, on sizes that are no multiple
    // of the reduction: a shifted grid or edges that read other pixels than the clamped
    // image's would show as a step error of several levels. (Sigmas up to 16, where the
    // reference is the direct kernel.)
    const auto picture = [](int w, int h, int channels) {
        ImageBuilder b(w, h, channels);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) {
                const bool spot = r < 5 && i >= w - 4;
                const float v = (i < 7 || r >= h - 9 || spot) ? 1.0f : (i * 3 > w ? 0.6f : 0.1f);
                for (int c = 0; c < channels; ++c) b.scanline(r)[i * channels + c] = v * (1.0f - 0.2f * float(c));
            }
        return std::move(b).build(13, -4).clampedToExtent();
    };
    const struct {
        int width, height, channels;
        double sigma;
    } cases[] = {{901, 37, 1, 8.0}, {640, 481, 3, 12.3}, {1280, 853, 3, 15.4}, {517, 300, 3, 15.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.channels << " sigma " << c.sigma);
        const Image image = picture(c.width, c.height, c.channels);
        const Image preview = StageKernels::previewBlur(image, c.sigma);
        ASSERT_EQ(preview.extent(), image.extent());
        ASSERT_EQ(preview.channels(), c.channels);
        EXPECT_EQ(preview.edgeMode(), EdgeMode::clamped);
        EXPECT_LT(maxDifference(preview, imaging::crop(imaging::gaussianBlur(image, c.sigma), image.extent())),
                  kOneLevel);
    }
}

// The finish filters one operation at a time, as LookRenderer.hpp documents them.
Image finishChain(const Image& p, const Image& input, bool reduced, double s, const LookFinish& f) {
    const Rect e = p.extent();
    const double l = std::max(e.width, e.height);
    const double k = reduced ? 0.35 : 1.0;
    Image r = imaging::colorClamp(p);
    if (f.localTone > 0) {
        const Image inverted = imaging::colorInvert(SceneMasks::fastBlur(imaging::colorControls(r, 0), 0.03 * l));
        r = LookRenderer::mix(r, imaging::softLightBlend(inverted, r), f.localTone * s);
    }
    if (f.clarity > 0) {
        const Image u = imaging::crop(imaging::unsharpMask(r.clampedToExtent(), 0.012 * l, f.clarity * s * k), e);
        r = imaging::crop(imaging::blendWithMask(u, r, LookLUT::colorCubeFilter(input)), e);
    }
    if (f.sharpen > 0) {
        const Image u = imaging::crop(
            imaging::unsharpMask(r.clampedToExtent(), std::max(0.0005 * l, 1.0), (0.5 * s + 0.5) * f.sharpen * k), e);
        r = LookRenderer::addLuminance(LookRenderer::difference(u, r), r);
    }
    if (f.vignette > 0) r = imaging::vignetteEffect(r, e.midX(), e.midY(), 0.62 * l, s * f.vignette, 0.6);
    return imaging::crop(r, e);
}

TEST(FusedStages, FinishFiltersMatchTheChainOfOperations) {
    // 640 pixels: the clarity blur (sigma 7.7) takes the recursive path.
    const Image input = colorfulPicture(640, 480);
    const Image graded = imaging::colorMatrix(input, ColorMatrix::gain(1.15f));
    const struct {
        const char* label;
        LookFinish finish;
        bool reduced;
    } cases[] = {{"clarity, sharpening and vignette", {0, 0.35, 0.6, 0.5}, false},
                 {"local tone too, reduced", {1, 1.4, 0.6, 0}, true},
                 {"vignette without sharpening", {0.45, 1.1, 0, 0.6}, false},
                 {"sharpening alone", {0, 0, 0.6, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Image fused = LookRenderer::finishFilters(graded, input, c.reduced, 0.8, c.finish);
        const Image chain = finishChain(graded, input, c.reduced, 0.8, c.finish);
        EXPECT_LT(maxDifference(fused, chain), kOneLevel);
        EXPECT_GT(maxDifference(fused, imaging::colorClamp(graded)), 0.01);  // the filters did something
    }
}

// The film texture one operation at a time, as RenderEffects.hpp documents it.
Image textureChain(const Image& image, const FilmTexture& t) {
    const Rect e = image.extent();
    const double L = std::max(e.width, e.height), s = std::min(1024 / L, 1.0);
    const Image small = s < 1 ? imaging::scale(image, s, imaging::ScaleQuality::area) : image;
    const auto glow = [&](const Image& bright, double sigma) {
        const Image blurred = imaging::crop(imaging::gaussianBlur(bright.clampedToExtent(), sigma), bright.extent());
        return imaging::resize(blurred.clampedToExtent(), image.width(), image.height(), imaging::ScaleQuality::linear)
            .withEdgeMode(EdgeMode::transparent)
            .placedAt(e.x, e.y);
    };
    Image result = image;
    const float B = float(t.bloom / 100), H = float(t.halation / 100);
    if (B > 0) {
        const Image g = glow(RenderEffects::brightPass(small, false, 0.5), 0.012 * L * s);
        result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(g, ColorMatrix::gain(B)), result), e);
    }
    if (H > 0) {
        const Image g = glow(RenderEffects::brightPass(small, true, 0.65), 0.018 * L * s);
        const ColorMatrix tint{{float(0.24 * H), 0, 0, 0}, {0, float(0.055 * H), 0, 0}, {0, 0, float(0.008 * H), 0},
                               {0, 0, 0, 1}, {0, 0, 0, 0}};
        result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(g, tint), result), e);
    }
    if (t.grain > 0) {
        const double r = t.grainRoughness, c = t.grainChroma;
        const double S = (0.5 * r + 0.75) * t.grain / 100 * 0.28;
        const double k = std::max(t.grainSize * L / 4000, 0.65);
        const Rect cells{0, 0, std::ceil(e.maxX() / k) + 1, std::ceil(e.maxY() / k) + 1};
        Image noise = imaging::affine(imaging::randomNoise(cells, RenderEffects::kGrainSeed, 3).clampedToExtent(),
                                      imaging::AffineTransform::scaling(k, k), e);
        if ((1 - r) * k * 0.45 > 0.01)
            noise = imaging::crop(imaging::gaussianBlur(noise.clampedToExtent(), (1 - r) * k * 0.45), e);
        const float sv = float(S), cs = float(c * S), gs = float((1 - c) * S), bias = float(0.5 - 0.5 * S);
        const ColorMatrix m{{sv, 0, 0, 0}, {gs, cs, 0, 0}, {gs, 0, cs, 0}, {0, 0, 0, 1}, {bias, bias, bias, 0}};
        result = imaging::crop(imaging::softLightBlend(imaging::crop(imaging::colorMatrix(noise, m), e), result), e);
    }
    return result;
}

TEST(FusedStages, FilmTextureMatchesTheChainOfOperations) {
    // 1200 pixels: glows on a 1024-pixel copy (bloom sigma 12.3, recursive), grain cells of
    // 1.2 pixels softened.
    const Image image = colorfulPicture(1200, 900);
    struct Case {
        const char* label;
        FilmTexture texture;
    };
    FilmTexture bloom, halation, grain, all;
    bloom.bloom = 40;
    halation.halation = 70;
    grain.grain = 30;
    grain.grainSize = 4;
    grain.grainRoughness = 0.2;
    grain.grainChroma = 0.3;
    all = grain;
    all.bloom = 27;
    all.halation = 50;
    const Case cases[] = {{"bloom", bloom}, {"halation", halation}, {"grain", grain}, {"all three", all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Image chain = textureChain(image, c.texture);
        EXPECT_GT(maxDifference(chain, image), 0.01);
        // Twice: the second run takes the kept grain layer.
        for (int run = 0; run < 2; ++run)
            EXPECT_LT(maxDifference(RenderEffects::filmTexture(image, c.texture, false, true), chain), kOneLevel);
    }
}

TEST(FusedStages, PreviewFormsStayWithinTwoLevelsOfTheFullForms) {
    // A 1280-pixel draft: the clarity blur (sigma 15.4) and the glows' blurs on their 1024-pixel
    // copy (12.3 and 18.4) all take the reduced copy.
    const Image input = colorfulPicture(1280, 853);
    const Image graded = imaging::colorMatrix(input, ColorMatrix::gain(1.15f));
    const LookFinish finishes[] = {{1, 1.4, 0.6, 0}, {0, 0.35, 0.6, 0.5}, {0.45, 1.1, 0, 0.6}};
    for (const LookFinish& f : finishes) {
        SCOPED_TRACE(::testing::Message() << "finish clarity " << f.clarity);
        const Image preview = LookRenderer::finishFilters(graded, input, false, 1, f, true);
        EXPECT_LT(maxDifference(preview, finishChain(graded, input, false, 1, f)), 2 * kOneLevel);
        EXPECT_LT(maxDifference(preview, LookRenderer::finishFilters(graded, input, false, 1, f)), 2 * kOneLevel);
    }
    FilmTexture all;
    all.bloom = 100;
    all.halation = 100;
    all.grain = 30;
    SCOPED_TRACE("texture");
    const Image preview = RenderEffects::filmTexture(graded, all, false, false, true);
    EXPECT_LT(maxDifference(preview, textureChain(graded, all)), 2 * kOneLevel);
    EXPECT_LT(maxDifference(preview, RenderEffects::filmTexture(graded, all, false)), 2 * kOneLevel);
}

TEST(FusedStages, AKeptPreviewFormNeverStandsInForTheFullForm) {
    const Image input = colorfulPicture(1280, 853);
    LookRecipe recipe;
    recipe.look = PhotoLook::hdr;
    const LookStageInput named{PreviewBase::nextGeneration()};
    const Image full = LookRenderer::lookStage(input, recipe, LookInputSource::processed, false, nullptr, false);
    (void)LookRenderer::lookStage(input, recipe, LookInputSource::processed, false, &named, true);
    EXPECT_EQ(maxDifference(LookRenderer::lookStage(input, recipe, LookInputSource::processed, false, &named, false), full),
              0.0);
}

TEST(FusedStages, AKeptLookIsFoundByItsInputsContentNeverByItsAddress) {
    // An odd size no other test uses: image buffers this large are pooled by exact size, last
    // freed first, so a buffer of this size freed last is the next one handed out.
    constexpr int kWidth = 1283, kHeight = 857;
    LookRecipe recipe;
    recipe.look = PhotoLook::cover;
    const auto look = [&](const Image& image, const LookStageInput* named, bool* kept) {
        return LookRenderer::lookStage(image, recipe, LookInputSource::processed, false, named, true, kept);
    };
    const auto copied = [](const Image& image) {
        ImageBuilder b(image.width(), image.height(), image.channels());
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(image.scanline(y), std::size_t(image.width()) * image.channels(), b.scanline(y));
        return std::move(b).build(image.extent().x, image.extent().y, image.edgeMode());
    };
    const LookStageInput first{PreviewBase::nextGeneration()}, second{PreviewBase::nextGeneration()};
    bool kept = true;
    std::vector<const float*> freed;
    Image firstLook;
    {
        const Image original = colorfulPicture(kWidth, kHeight);
        firstLook = look(original, &first, &kept);
        EXPECT_FALSE(kept);
        // The same content made again into a new buffer.
        const Image again = copied(original);
        ASSERT_NE(again.scanline(0), original.scanline(0));
        const Image found = look(again, &first, &kept);
        EXPECT_TRUE(kept);
        EXPECT_EQ(found.scanline(0), firstLook.scanline(0));
        freed = {again.scanline(0), original.scanline(0)};
    }
    // Other pixels in a buffer that held the first input.
    ImageBuilder other(kWidth, kHeight, 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 3 * kWidth; ++x) other.scanline(y)[x] = float((x * 7 + y * 3) % 256) / 255.0f;
    const Image reused = std::move(other).build(0, 0);
    ASSERT_TRUE(std::find(freed.begin(), freed.end(), reused.scanline(0)) != freed.end());
    const Image otherLook = look(reused, &second, &kept);
    EXPECT_FALSE(kept);
    EXPECT_EQ(maxDifference(otherLook, look(reused, nullptr, nullptr)), 0.0);
    EXPECT_GT(maxDifference(otherLook, firstLook), 0.1);
}

TEST(FusedStages, ADragOfALaterSliderKeepsTheLookWhenEarlierStepsRemakeItsInput) {
    // A JPEG's exposure is applied before the look on every render, into a new buffer each
    // time; a contrast drag (after the look) still reuses the look, and an exposure tick
    // does not.
    CapturedPhoto photo;
    photo.originalData = shareBytes(testing::makeJpeg(testing::testPattern(640, 480), 92));
    photo.originalExtension = "jpg";
    LookRenderer renderer = testing::passThroughRenderer();
    renderer.cachesPreviewBases = true;
    renderer.purgeCaches();
    std::vector<std::string> steps;
    renderer.stepObserver = [&](std::string_view s) { steps.emplace_back(s); };
    const auto keptLook = [&](const LookRecipe& recipe) {
        steps.clear();
        (void)renderer.renderImage(photo, recipe, 400.0, true, true);
        return std::find(steps.begin(), steps.end(), "lookKept") != steps.end();
    };
    LookRecipe r;
    r.look = PhotoLook::cover;
    r.exposure = 0.5;
    LookAdjustments a;
    a.highlights = -30;  // a built-in stage before the look, also redone on every render
    struct Tick {
        const char* label;
        double exposure, contrast, highlights;
        bool kept;
    };
    const Tick ticks[] = {{"first", 0.5, 10, -30, false},
                          {"contrast", 0.5, 20, -30, true},
                          {"contrast again", 0.5, 30, -30, true},
                          {"exposure", 0.6, 30, -30, false},
                          {"highlights", 0.6, 30, -40, false},
                          {"contrast after both", 0.6, 40, -40, true}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.label);
        r.exposure = t.exposure;
        a.contrast = t.contrast;
        a.highlights = t.highlights;
        r.adjustments = a;
        EXPECT_EQ(keptLook(r), t.kept);
    }
    renderer.stepObserver = {};
}

TEST(FusedStages, KeptResultsNeverStandInForChangedInputs) {
    // A preview drag whose ticks change sliders after the look (contrast, grain), then the
    // look's strength, the look and the exposure: every tick equals a render made with every
    // cache emptied first.
    const CapturedPhoto photo = [] {
        CapturedPhoto p;
        p.originalData = shareBytes(testing::makeJpeg(testing::testPattern(640, 480), 92));
        p.originalExtension = "jpg";
        return p;
    }();
    std::vector<LookRecipe> ticks;
    LookRecipe r;
    r.look = PhotoLook::prestige;
    LookAdjustments a;
    for (double contrast : {10.0, 20.0, 30.0}) {
        a.contrast = contrast;
        r.adjustments = a;
        ticks.push_back(r);
    }
    a.grain = 25;
    r.adjustments = a;
    ticks.push_back(r);
    r.strength = 0.3;
    ticks.push_back(r);
    r.look = PhotoLook::drama;
    ticks.push_back(r);
    r.exposure = 0.7;
    ticks.push_back(r);

    LookRenderer renderer = testing::passThroughRenderer();
    renderer.cachesPreviewBases = true;
    std::vector<Image> fresh;
    for (const LookRecipe& tick : ticks) {
        renderer.purgeCaches();
        fresh.push_back(renderer.renderImage(photo, tick, 400.0, true, true).image);
    }
    renderer.purgeCaches();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(maxDifference(renderer.renderImage(photo, ticks[i], 400.0, true, true).image, fresh[i]), 0.0);
        if (i > 0) {
            EXPECT_GT(maxDifference(fresh[i], fresh[i - 1]), 0.0);
        }
    }
}

}  // namespace
}  // namespace quorvel
