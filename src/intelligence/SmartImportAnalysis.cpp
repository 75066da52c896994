// The smart-import analysis of one photo: its thumbnail, the people in it, and the whole
// analysis from the original's bytes to a result.
#include "intelligence/SmartImport.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

namespace quorvel::SmartImport {

namespace {

// Carries a photo from its encoded bytes to a smart-import result. analyze is the spine: thumbnail
// decodes, shrinks and encodes the picture, its tones are measured, visionInput and visionStats
// look for people, and a language model is asked for a preset. A preset id that can be looked up
// leads to resultFromChoice, anything else to fallbackResult. Cancellation is tested between these
// steps, so a step under way runs on until the next test. startAnalysis runs the same path on a
// pool with inputs the task owns.
Image decodeRaw(const SharedBytes& bytes, ImageType type, RawDecoder& rawDecoder) {
    std::unique_ptr<RawFilter> filter = rawDecoder.makeFilter(bytes, type);
    if (!filter) throw AnalysisError::unreadableImage();
    // The longer side decides: 6000 by 4000 halves to 3000 and is decoded at half size, while a
    // longer side of 1000 would leave only 500 and is decoded in full.
    const PixelSize native = filter->nativeSize();
    // Half-size demosaicing is several times cheaper and still leaves far more than 512 px.
    filter->settings.scaleFactor = std::max(native.width, native.height) / 2 >= kThumbnailSize ? 0.5 : 1.0;
    return filter->outputImage();
}

// Orientation is applied during the decode because no later step here turns the picture.
Image decodeProcessed(std::span<const std::uint8_t> bytes, const ImageProperties& properties) {
    DecodeOptions options;
    options.applyOrientation = true;
    // Only JPEG scales in the DCT; the others would decode fully and then downsample twice.
    if (properties.type == ImageType::jpeg)
        options.scaleDenominator =
            dctScaleDenominator(std::max(properties.pixelWidth, properties.pixelHeight), kThumbnailSize);
    return decodeImage(bytes, options);
}

// The picture upright and at a size of at least kThumbnailSize when the file has one.
Image uprightPicture(const SharedBytes& bytes, RawDecoder& rawDecoder) {
    const std::span<const std::uint8_t> data = bytesOf(bytes);
    if (data.empty()) throw AnalysisError::unreadableImage();
    try {
        const ImageProperties properties = readImageProperties(data);
        if (properties.type == ImageType::unknown) throw AnalysisError::unreadableImage();
        // A large enough preview saves decoding the picture itself. Its length is tested here as
        // well, so a shorter one falls through to the real decode.
        if (std::optional<Image> embedded = readEmbeddedThumbnail(data, properties, kThumbnailSize);
            embedded && std::max(embedded->width(), embedded->height()) >= kThumbnailSize)
            return *std::move(embedded);
        return isRawType(properties.type) ? decodeRaw(bytes, properties.type, rawDecoder)
                                          : decodeProcessed(data, properties);
    } catch (const CodecError&) {
        // Codec failures become the one error callers expect for an undecodable picture. An
        // AnalysisError thrown inside the block is not a CodecError and passes through unchanged.
        throw AnalysisError::unreadableImage();
    }
}

// Colour multiplied by alpha, so averaging never spreads the colour of transparent pixels.
Image premultiplied(const Image& image) {
    const int w = image.width(), h = image.height(), channels = image.channels();
    ImageBuilder out(w, h, 4);
    for (int r = 0; r < h; ++r) {
        const float* s = image.scanline(r);
        float* d = out.scanline(r);
        for (int x = 0; x < w; ++x, s += channels, d += 4) {
            // Alpha is read only from four-channel pictures; others count as opaque. With fewer
            // than three channels, the first is repeated as grey.
            const float a = channels == 4 ? std::clamp(s[3], 0.0f, 1.0f) : 1.0f;
            for (int c = 0; c < 3; ++c) d[c] = (channels >= 3 ? s[c] : s[0]) * a;
            d[3] = a;
        }
    }
    return std::move(out).build(0, 0);
}

// Never enlarges. The longer side becomes exactly `size` and the other follows in proportion: 6000
// by 4000 gives 512 by 341. The minimum of 1 matters for extreme strips, where 5000 by 4 would
// otherwise round to a height of 0.
Image downsampled(const Image& image, int size) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= size) return image;
    const double s = double(size) / longer;
    const int w = image.width() >= image.height() ? size : std::max(1, int(std::lround(image.width() * s)));
    const int h = image.height() > image.width() ? size : std::max(1, int(std::lround(image.height() * s)));
    return imaging::resize(image, w, h, imaging::ScaleQuality::area);
}

// Clamps before scaling so the cast cannot wrap, and rounds to nearest: 0.5 gives 127.5 and so
// 128.
std::uint8_t byteOf(double value) { return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

// Linear premultiplied RGBA to the sRGB-encoded, premultiplied bytes a drawing of the
// straight-alpha picture into an RGBA bitmap holds.
LanguageModelImage encodedBytes(const Image& image) {
    LanguageModelImage out;
    out.width = image.width();
    out.height = image.height();
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    std::uint8_t* d = out.rgba.data();
    for (int r = 0; r < out.height; ++r) {
        const float* s = image.scanline(r);
        for (int x = 0; x < out.width; ++x, s += 4, d += 4) {
            const double a = std::clamp(double(s[3]), 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                // The sRGB curve is not linear, so alpha is divided out before encoding and
                // multiplied back afterwards. White at alpha 0.5 is stored as 0.5, becomes 1 again
                // and ends as 128; encoding the 0.5 directly would give 188. Zero alpha skips the
                // division and yields black.
                const double straight = a > 0 ? double(s[c]) / a : 0.0;
                d[c] = byteOf(imaging::color::srgbEncode(std::clamp(straight, 0.0, 1.0)) * a);
            }
            d[3] = byteOf(a);
        }
    }
    return out;
}

// Whether a vision request gave an answer; one that threw is retried once.
template <class Result, class Request>
bool perform(std::optional<Result>& result, Request&& request) {
    // The result is assigned only once the request has returned, so after a throw the optional is
    // still empty. visionStats relies on that to see which request is left to make.
    try {
        result = request();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

LanguageModelImage thumbnail(const SharedBytes& bytes, RawDecoder& rawDecoder) {
    const Image picture = uprightPicture(bytes, rawDecoder);
    if (picture.isEmpty()) throw AnalysisError::unreadableImage();
    // Premultiplying has to come before the averaging and encoding after it, so that pixels are
    // averaged as linear light weighted by their alpha.
    return encodedBytes(downsampled(premultiplied(picture), kThumbnailSize));
}

Image visionInput(const LanguageModelImage& thumbnail) {
    // With only 256 possible byte values, a table replaces a decode per sample. It is built once,
    // and C++ makes that initialisation thread-safe for parallel analyses.
    static const std::array<float, 256> linear = [] {
        std::array<float, 256> table{};
        for (std::size_t k = 0; k < table.size(); ++k) table[k] = float(imaging::color::srgbDecode(double(k) / 255.0));
        return table;
    }();
    ImageBuilder b(thumbnail.width, thumbnail.height, 3);
    const std::uint8_t* s = thumbnail.rgba.data();
    for (int r = 0; r < thumbnail.height; ++r) {
        float* d = b.scanline(r);
        // The source advances by four and the target by three, which drops alpha. As the colour is
        // premultiplied, transparent areas reach the vision layer as black.
        for (int x = 0; x < thumbnail.width; ++x, s += 4, d += 3)
            for (int c = 0; c < 3; ++c) d[c] = linear[s[c]];
    }
    return std::move(b).build(0, 0);
}

VisionStats visionStats(const VisionService& vision, const Image& thumbnail, std::stop_token stop) {
    // Outer optional: the request gave an answer; the mask's own: the service found people.
    std::optional<std::optional<Image>> mask;
    std::optional<std::vector<VisionFace>> faces;
    const auto maskRequest = [&] { return vision.personMask(thumbnail, MaskQuality::fast); };
    const auto faceRequest = [&] { return vision.faces(thumbnail); };
    std::vector<std::string> warnings;
    bool segmentationFailed = false;
    bool faceDetectionFailed = false;
    // The service has no single call for both: asking for both at once is one after the other,
    // and the pair fails when either throws.
    const bool together = perform(mask, maskRequest) && perform(faces, faceRequest);
    // If the mask request throws, && skips the face request, whose first call is then the one in
    // the block below. An answer already received is kept and not asked for again.
    if (!together) {
        if (!mask && !perform(mask, maskRequest)) {
            warnings.emplace_back("person segmentation failed");
            segmentationFailed = true;
        }
        // Placed between the two requests so that a stop during the mask's second try does not
        // have to wait for face detection.
        throwIfCancelled(stop);
        if (!faces && !perform(faces, faceRequest)) {
            warnings.emplace_back("face detection failed");
            faceDetectionFailed = true;
        }
    }

    bool maskShowsPeople = false;
    // Without a failure the outer optional is set, so it may be dereferenced; the inner one is
    // empty when nobody was found.
    if (!segmentationFailed && *mask) {
        const Image& m = **mask;
        // Also keeps the share below from dividing by zero. It adds a warning but does not count
        // as a failure, and the faces can still show people.
        if (m.isEmpty()) {
            warnings.emplace_back("person segmentation returned no pixels");
        } else {
            // Only the first channel of each mask pixel is read, and a value of 0.5 is just
            // enough, as it rounds to 128.
            std::size_t count = 0;
            const int channels = m.channels();
            for (int r = 0; r < m.height(); ++r) {
                const float* row = m.scanline(r);
                for (int x = 0; x < m.width(); ++x)
                    if (byteOf(row[std::size_t(x) * std::size_t(channels)]) >= kMaskLevel) ++count;
            }
            // The share is taken of the mask's own size, so the mask need not match the thumbnail.
            // At 512 by 341 it takes 1746 of the 174592 pixels.
            maskShowsPeople = double(count) / (double(m.width()) * double(m.height())) >= kMaskCoverage;
        }
    }
    // One confident face is enough, even when the mask failed or showed nobody.
    const bool facesShowPeople =
        !faceDetectionFailed && std::any_of(faces->begin(), faces->end(), [](const VisionFace& face) {
            return float(face.confidence) >= kFaceConfidence;
        });

    VisionStats stats;
    stats.people = maskShowsPeople || facesShowPeople;
    if (!warnings.empty()) {
        std::string joined;
        for (const std::string& warning : warnings) joined += (joined.empty() ? "" : "; ") + warning;
        stats.warning = std::move(joined);
    }
    return stats;
}

SmartImportResult analyze(const SharedBytes& bytes, const TripContext& trip, const LookRecipe& recipe,
                          const AnalysisServices& services, std::stop_token stop) {
    throwIfCancelled(stop);
    LanguageModelImage picture = thumbnail(bytes, *services.rawDecoder);
    throwIfCancelled(stop);
    const TonalStats tones = tonalStats(picture);
    throwIfCancelled(stop);
    const VisionStats vision = visionStats(*services.vision, visionInput(picture), stop);
    throwIfCancelled(stop);
    // The picture is moved away here, so the tones and the vision input have to be derived from it
    // beforehand.
    const std::optional<OnDeviceIntelligence::SmartImportChoice> choice = OnDeviceIntelligence::chooseSmartImportPreset(
        *services.model, trip.name, trip.description, tones.brightness, tones.contrast, tones.clipped, vision.people,
        std::move(picture));
    // Null both without a choice and for an id that names no preset. A non-null preset therefore
    // implies a choice, which makes dereferencing it below valid.
    const ProfessionalPreset* preset = choice ? ProfessionalPreset::preset(choice->presetID) : nullptr;
    throwIfCancelled(stop);
    if (preset) return resultFromChoice(*preset, *choice, recipe, vision, tones);
    return fallbackResult(trip, recipe, vision, tones);
}

TaskHandle<SmartImportResult> startAnalysis(TaskPool& pool, SharedBytes bytes, TripContext trip, LookRecipe recipe,
                                            AnalysisServices services) {
    // Everything is moved into the task, so the caller's objects may go away while it waits or
    // runs. The stop token comes from the pool and is the one analyze tests between steps.
    return pool.submit(TaskPriority::utility,
                       [bytes = std::move(bytes), trip = std::move(trip), recipe = std::move(recipe),
                        services = std::move(services)](std::stop_token stop) {
                           return analyze(bytes, trip, recipe, services, std::move(stop));
                       });
}

}  // namespace quorvel::SmartImport
