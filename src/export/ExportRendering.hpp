#pragma once
// What the exporter needs of rendering: a photo's original, read into a CapturedPhoto, and
// the export render with its encoding. Two function objects, so a run can be given the
// application's render service or, in tests, a renderer whose timing they control.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "render/RendererEntryPoints.hpp"

namespace quorvel {

class LookRenderer;

// One export render: the arguments of LookRenderer::exportData.
struct ExportRenderRequest {
    const CapturedPhoto& photo;
    const LookRecipe& recipe;
    std::optional<double> maximumEdge;  // absent: full size
    ExportFormat format = ExportFormat::jpeg;
    double quality = 0.9;  // 0.1 ... 1.0
    const MetadataDictionaries* metadata = nullptr;
    bool exportHDR = false;
};

// The original of a photo is not where the catalog says. Its message is the sentence the
// user sees.
class MissingOriginal : public std::runtime_error {
public:
    explicit MissingOriginal(const std::string& filename);
};

struct ExportRendering {
    // Throws MissingOriginal, std::system_error for a read error, or the source's own error.
    std::function<CapturedPhoto(const CatalogPhoto&)> capturedPhoto;
    // The encoded file's bytes. Throws RenderError, or TaskCancelled once `stop` is requested.
    std::function<std::vector<std::uint8_t>(const ExportRenderRequest&, std::stop_token)> exportData;

    // Renders with `renderer`; originals come from `capturedPhoto` (readCapturedPhoto when
    // empty).
    static ExportRendering with(std::shared_ptr<const LookRenderer> renderer,
                                std::function<CapturedPhoto(const CatalogPhoto&)> capturedPhoto = {});
};

// The photo's original read straight from its file: id from the photo, capturedAt from the
// capture date or else the import date, the capture format, the bytes and the lower-cased
// extension of `path`. Throws MissingOriginal when nothing is at `path`, std::system_error
// when it cannot be read.
CapturedPhoto readCapturedPhoto(const CatalogPhoto& photo);

}  // namespace quorvel
