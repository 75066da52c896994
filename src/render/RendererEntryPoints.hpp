#pragma once
// The values the renderer's entry points return and take (LookRendererEntryPoints.cpp):
// the preview bitmap, the export formats, and the HDR gain map's pixel rule.
//
// Bitmaps are 8-bit RGBA in sRGB (the transfer curve applied, alpha 255), top row first.
#include "model/CapturedPhoto.hpp"
#include "model/RenderedPhoto.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Image.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "render/CropGeometry.hpp"
#include "render/RenderContexts.hpp"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvel {

class VisionService;

struct DraftPreview {
    std::vector<std::uint8_t> rgba;  // pixelWidth x pixelHeight x 4, sRGB, top row first
    int pixelWidth = 0;
    int pixelHeight = 0;
    double renderMilliseconds = 0;  // start of the render to the finished bitmap
    std::optional<std::string> decoderVersion;
};

// A bitmap for the views: 8-bit RGBA, sRGB, alpha premultiplied, top row first.
struct Bitmap {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
};

// The mask editor's tint colour (sRGB components and alpha) and its longest overlay side.
inline constexpr Color kMaskOverlayTint{1.0f, 0.32f, 0.12f, 0.4f};
inline constexpr double kMaskOverlayEdge = 1024;

// What the exporter asks for; an `original` export copies the file and never gets here.
enum class ExportFormat { jpeg, heif, tiff16 };

// The long side of every thumbnail JPEG the library stores and shows.
inline constexpr double kThumbnailEdge = 512;
inline constexpr double kThumbnailQuality = 0.8;
inline constexpr double kRenditionJPEGQuality = 0.94;
inline constexpr double kRenditionHEIFQuality = 0.9;

// The bytes a full-size render of a `width` x `height` picture acquires from the memory
// budget: eight copies of the 3-channel float working image, the measured peak of one
// full-size render (about 7.5, bench_rendition) rounded up. The image layer's buffer pool
// (up to 1 GiB) comes on top and is not counted by the budget.
std::size_t fullRenderBudgetBytes(int width, int height);
// Waits until the process's memory budget has room for a full-size render of the photo
// (its upright size read from the file's header) and returns the held bytes. An unreadable
// header holds nothing; the pipeline then reports the failure itself.
MemoryBudget::Token acquireFullRenderBudget(const CapturedPhoto& photo);

// The bytes a render on the export context holds at its peak, from the original's upright
// size and type: without a long edge, `fullRenderBudgetBytes`; with one, the render works on
// a decode the pipeline makes at a reduced scale when the edge allows (half size for a RAW
// file, down to an eighth for a JPEG; a crop, which can only ask for more, is not counted)
// and holds three float copies of that decode and eight of the picture at the long edge.
std::size_t exportWorkingSetBytes(PixelSize upright, ImageType type, std::optional<double> maximumEdge);
// Waits until the export context's memory gate has room for the render's working set and
// returns the held bytes; the gate caps a request at its capacity, so a render larger than
// the limit runs alone instead of failing. An unreadable header holds nothing; the
// pipeline then reports the failure itself.
MemoryBudget::Token acquireExportWorkingSet(RenderContexts& contexts, const CapturedPhoto& photo,
                                            std::optional<double> maximumEdge);

// The metadata an export file carries: the given dictionaries unchanged, or none. The
// encoders themselves write orientation 1, the embedded profile and, when there is EXIF, the
// encoded pixel size, so the export size replaces the original's.
std::optional<MetadataDictionaries> exportProperties(const MetadataDictionaries* metadata);

// The HDR gain map's value for one pixel, from the linear Rec. 709 colours of the HDR
// rendition and the SDR picture: hdrL = clamp(L(hdr) / 8, 0...1), sdrL = clamp(L(sdr),
// 0.01...1); r = hdrL / sdrL; v = clamp((8 r - 1) / 7, 0...1); the result is v^0.55. A pixel
// as bright in HDR as in SDR maps to 0, one 8 times brighter or more to 1.
double gainMapValue(const Color& hdr, const Color& sdr);
// The gain map of two images of the same extent (one grey channel, the HDR image's extent).
// Built and tested; not written into files until a HEIF writer with gain-map support exists.
Image hdrGainMap(const Image& hdr, const Image& sdr);

}  // namespace quorvel
