/*
 * Turns catalog photos and recipes into finished renders, drafts, look tiles and a suggested film.
 * Each path first loads the original through the shared cache into a CapturedPhoto, then hands it
 * to the renderer. Full renders and drafts run as pool tasks that the caller waits for, with its
 * stop token wired to cancel them, while the tiles and the film suggestion work on from one small
 * draft. Single renders report failure by throwing; the film suggestion gives nothing, and the
 * tiles an empty map, when the draft cannot be made.
 */
#include "render/RenderService.hpp"

#include "platform/base/AsciiText.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/vision/VisionService.hpp"
#include "render/SceneAnalyzer.hpp"

#include <filesystem>
#include <system_error>

namespace quorvel {

namespace {

// Runs `fn` as a user-initiated task of the shared pool and waits for it; a stop request of
// the caller cancels the task. A task the pool has not started yet runs on this thread.
template <class F>
auto userInitiated(std::stop_token stop, F&& fn) {
    // A caller that has already stopped leaves here, before anything is queued.
    throwIfCancelled(stop);
    auto handle = TaskPool::shared().submit(TaskPriority::userInitiated, std::forward<F>(fn));
    // Must stay alive until get() returns, or a stop during the wait would not reach the task. If
    // the stop came after the check above, the callback runs at once as it is constructed.
    std::stop_callback cancel(stop, [handle] { handle.cancel(); });
    return handle.get();
}

// A draft bitmap as a working-space picture (the bitmap's alpha is opaque and dropped).
Image pictureOf(const DraftPreview& draft) {
    ImageBuilder b(draft.pixelWidth, draft.pixelHeight, 3);
    for (int r = 0; r < draft.pixelHeight; ++r) {
        // The casts make the offset a size_t product, so a large bitmap cannot overflow int.
        const std::uint8_t* in = draft.rgba.data() + std::size_t(r) * std::size_t(draft.pixelWidth) * 4;
        float* out = b.scanline(r);
        for (int i = 0; i < draft.pixelWidth; ++i)
            for (int c = 0; c < 3; ++c) out[i * 3 + c] = float(in[i * 4 + c]) / 255.0f;
    }
    // The bytes are sRGB encoded, so they are decoded to working-space values after the division
    // by 255. bitmapOf goes the other way.
    return imaging::srgbDecoded(std::move(b).build(0, 0));
}

Bitmap bitmapOf(const Image& image) {
    Bitmap bitmap{std::vector<std::uint8_t>(std::size_t(image.width()) * std::size_t(image.height()) * 4),
                  image.width(), image.height()};
    imaging::srgbEncoded(image).toInterleaved8(bitmap.rgba.data(), std::size_t(image.width()) * 4, 4);
    return bitmap;
}

// The recipe a look preview applies: the look alone at its default strength.
LookRecipe lookOnlyRecipe(PhotoLook look) {
    // The picture this is applied to is a draft already made from the user's recipe. Crop,
    // adjustments, heal spots and the rest are therefore reset here, or they would be applied a
    // second time.
    LookRecipe r;
    r.look = look;
    r.strength = look == PhotoLook::auto_ ? 0.6 : defaultStrength(look);
    r.exposure = 0;
    r.aspect = FrameAspect::native;
    r.flash = FlashMode::off;
    r.gel = FlashGel::cto;
    r.aperture.reset();
    r.adjustments.reset();
    r.crop.reset();
    r.version = 3;
    r.healSpots.clear();
    return r;
}

}  // namespace

RenderService::RenderService(std::shared_ptr<const LookRenderer> renderer_,
                             std::shared_ptr<const VisionService> vision,
                             std::shared_ptr<const UserDefaults> defaults, std::shared_ptr<OriginalCache> originals_)
    : renderer(std::move(renderer_)),
      originals(std::move(originals_)),
      vision_(std::move(vision)),
      defaults_(std::move(defaults)) {}

CapturedPhoto RenderService::capturedPhoto(const CatalogPhoto& photo) const {
    const std::filesystem::path path(photo.path);
    std::error_code ec;
    // The error_code form does not throw, so a path that cannot be checked is reported as a
    // missing original rather than as a filesystem error.
    if (!std::filesystem::exists(path, ec)) throw RenderFailure::missingOriginal(photo.filename);
    CapturedPhoto captured;
    try {
        OriginalCache::Original original = originals->original(path);
        captured.originalData = std::move(original.bytes);
        captured.probe = std::move(original.probe);
    } catch (const std::system_error& e) {
        // Gone between the check and the read: still a missing original.
        if (e.code() == std::errc::no_such_file_or_directory) throw RenderFailure::missingOriginal(photo.filename);
        throw;
    }
    captured.id = photo.id;
    captured.capturedAt = photo.captureDate.value_or(photo.importedAt);
    captured.format = photo.format;
    std::string extension = path.extension().string();
    // extension() includes the dot: ".JPG" is stored as "jpg", and a file without an extension
    // keeps an empty string.
    if (!extension.empty()) extension.erase(0, 1);
    captured.originalExtension = asciiLowercased(extension);
    return captured;
}

RenderedPhoto RenderService::rendition(const CatalogPhoto& photo, const LookRecipe& recipe,
                                       std::optional<double> maximumEdge, bool encodesHEIF, bool exportHDR,
                                       std::stop_token stop) const {
    CapturedPhoto captured = capturedPhoto(photo);
    // Reading the original can take a while, so a stop that arrived meanwhile is honoured before a
    // render is queued.
    throwIfCancelled(stop);
    // The captured photo is moved into the task and must not be used here afterwards.
    const TaskHandle<RenderedPhoto> handle = renderer->renderTask(std::move(captured), recipe, maximumEdge,
                                                                  encodesHEIF, TaskPriority::userInitiated, exportHDR);
    std::stop_callback cancel(stop, [handle] { handle.cancel(); });
    return handle.get();
}

RenderedPhoto RenderService::render(const CatalogPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                    std::stop_token stop) const {
    return rendition(photo, recipe, maximumEdge, false, false, std::move(stop));
}

RenderedPhoto RenderService::renderFullResolution(const CatalogPhoto& photo, const LookRecipe& recipe,
                                                  std::stop_token stop) const {
    // HDR stays off when there are no defaults or the key is unset.
    const bool hdr = defaults_ && defaults_->getBool(kAdaptiveHDRKey).value_or(false);
    return rendition(photo, recipe, std::nullopt, true, hdr, std::move(stop));
}

DraftPreview RenderService::draft(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                  std::stop_token stop) const {
    // The task borrows photo and recipe by reference, which relies on userInitiated waiting for it
    // before this call returns.
    return userInitiated(stop, [this, &photo, &recipe, maximumEdge](std::stop_token taskStop) {
        return renderer->draftPreview(photo, recipe, maximumEdge, false, taskStop);
    });
}

RenderService::LookPreviews RenderService::lookPreviews(const CatalogPhoto& photo, const LookRecipe& recipe,
                                                        std::span<const PhotoLook> looks,
                                                        const BatchReceiver& receiver, std::stop_token stop) const {
    LookRecipe base = recipe;
    // One draft without a film look serves as the base for every tile, so the original is not
    // rendered again for each look.
    base.look = PhotoLook::natural;
    Image picture;
    Bitmap draftBitmap;
    std::optional<CapturedPhoto> captured;
    try {
        captured = capturedPhoto(photo);
        DraftPreview preview = draft(*captured, base, kLookPreviewEdge, stop);
        // Must come before the next line, which moves the pixels out of the preview.
        picture = pictureOf(preview);
        draftBitmap = Bitmap{std::move(preview.rgba), preview.pixelWidth, preview.pixelHeight};
    } catch (...) {
        return {};
    }
    // The tiles make the same face decision as every other render of the photo.
    const PortraitSubject subject = renderer->portraitSubject(*captured, base, stop);

    LookPreviews result, batch;
    for (const PhotoLook look : looks) {
        // A stop ends the loop but keeps the tiles finished so far in the result.
        if (stop.stop_requested()) break;
        if (look == PhotoLook::natural) {
            result[look] = draftBitmap;
        } else {
            try {
                const Image applied =
                    renderer->applyLook(picture, lookOnlyRecipe(look), kLookPreviewLookEdge, &subject);
                // A look that gives no picture, or throws, is left out of both maps; the remaining
                // looks still get their tiles.
                if (applied.isEmpty()) continue;
                result[look] = bitmapOf(applied);
            } catch (...) {
                continue;
            }
        }
        // A batch carries only tiles made since the last delivery. If batches held 4, ten good
        // tiles would arrive as 4, 4 and 2, the last pair after the loop.
        batch[look] = result[look];
        if (batch.size() == kLookPreviewBatch) {
            if (receiver) receiver(batch);
            batch.clear();
        }
    }
    // After a stop the unfinished batch is not delivered, though its tiles are still in the
    // returned map.
    if (!batch.empty() && !stop.stop_requested() && receiver) receiver(batch);
    return result;
}

std::optional<PhotoLook> RenderService::autoFilm(const CatalogPhoto& photo, std::stop_token stop) const {
    LookRecipe analysis = photo.recipe;
    // The scene is judged without the current look or adjustments, so the film already chosen does
    // not sway the suggestion.
    analysis.look = PhotoLook::natural;
    analysis.adjustments.reset();
    Image picture;
    try {
        const CapturedPhoto captured = capturedPhoto(photo);
        // The draft is upright already and is analysed as it is, with no orientation.
        picture = pictureOf(draft(captured, analysis, kAutoFilmEdge, stop));
    } catch (...) {
        return std::nullopt;
    }
    if (picture.isEmpty() || stop.stop_requested()) return std::nullopt;
    SceneSignals signals = SceneAnalyzer::signals(picture, vision_.get());
    // The exposure value comes from the photo's capture information, since the rendered draft does
    // not carry it.
    signals.ev = photo.info.sceneEV100();
    const PhotoLookSet excluded = defaults_ ? dialFilms(*defaults_) : dialFilms(std::nullopt);
    const PhotoLook candidate = SceneAnalyzer::chooseLook(signals);
    // The scene's own choice goes first, then its sibling. When neither is pickable the first
    // choice is returned anyway, so an analysed photo still gets an answer.
    if (isPickable(candidate, excluded)) return candidate;
    const PhotoLook alternative = sibling(candidate);
    if (isPickable(alternative, excluded)) return alternative;
    return candidate;
}

}  // namespace quorvel
