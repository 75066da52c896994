// Exporter: the rendering a run uses, and the plain reading of an original.
#include "export/ExportRendering.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files/FileOperations.hpp"
#include "render/LookRenderer.hpp"

namespace quorvel {

MissingOriginal::MissingOriginal(const std::string& filename)
    : std::runtime_error("The original of " + filename + " can't be found. Was its disk or card removed?") {}

ExportRendering ExportRendering::with(std::shared_ptr<const LookRenderer> renderer,
                                      std::function<CapturedPhoto(const CatalogPhoto&)> capturedPhoto) {
    ExportRendering rendering;
    rendering.capturedPhoto = capturedPhoto ? std::move(capturedPhoto) : readCapturedPhoto;
    rendering.exportData = [renderer = std::move(renderer)](const ExportRenderRequest& r, std::stop_token stop) {
        return renderer->exportData(r.photo, r.recipe, r.maximumEdge, r.format, r.quality, r.metadata, r.exportHDR,
                                    std::move(stop));
    };
    return rendering;
}

CapturedPhoto readCapturedPhoto(const CatalogPhoto& photo) {
    const std::filesystem::path path(photo.path);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) throw MissingOriginal(photo.filename);
    auto bytes = readFile(path);
    if (!bytes) throw std::system_error(bytes.error());
    CapturedPhoto captured;
    captured.id = photo.id;
    captured.capturedAt = photo.captureDate.value_or(photo.importedAt);
    captured.format = photo.format;
    captured.originalData.assign(bytes->begin(), bytes->end());
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    captured.originalExtension = std::move(extension);
    return captured;
}

}  // namespace quorvel
