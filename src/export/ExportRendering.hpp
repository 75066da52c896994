#pragma once
// What the exporter needs of the render service: a photo's original, read into a
// CapturedPhoto, and the export render with its encoding. Two function objects, so a run
// takes the application's render service or, in tests, a renderer whose timing they hold.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "render/RendererEntryPoints.hpp"

namespace quorvel {

class RenderService;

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

struct ExportRendering {
    // Throws RenderFailure::missingOriginal, std::system_error for a read error, or the
    // source's own error.
    std::function<CapturedPhoto(const CatalogPhoto&)> capturedPhoto;
    // The encoded file's bytes. Throws RenderError, or TaskCancelled once `stop` is requested.
    std::function<std::vector<std::uint8_t>(const ExportRenderRequest&, std::stop_token)> exportData;

    // The render service's originals and its renderer.
    static ExportRendering with(std::shared_ptr<const RenderService> service);
};

}  // namespace quorvel
