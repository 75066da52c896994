// Exporter: the rendering a run uses.
#include "export/ExportRendering.hpp"

#include <utility>

#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

namespace quorvel {

// Both function objects capture the shared pointer by value, so the service and its renderer live
// as long as any copy of the returned rendering. The pointer is first dereferenced when one is
// called, so it must not be null.
ExportRendering ExportRendering::with(std::shared_ptr<const RenderService> service) {
    ExportRendering rendering;
    rendering.capturedPhoto = [service](const CatalogPhoto& photo) { return service->capturedPhoto(photo); };
    rendering.exportData = [service](const ExportRenderRequest& r, std::stop_token stop) {
        return service->renderer->exportData(r.photo, r.recipe, r.maximumEdge, r.format, r.quality, r.metadata,
                                             r.exportHDR, std::move(stop));
    };
    return rendering;
}

}  // namespace quorvel
