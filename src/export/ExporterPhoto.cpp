// Exporter: one photo (its name, the copy or the render, and the write that never replaces).
#include "export/Exporter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <optional>
#include <system_error>

#include "platform/files/FileOperations.hpp"

namespace quorvel {
namespace {

// A name taken from outside stays one path component of the folder.
std::string cleaned(std::string text) {
    // The byte is compared as unsigned because a signed char makes UTF-8 bytes from 0x80 up
    // negative, and the `< 0x20` test would then replace accented letters. Replacement is byte for
    // byte, so "a/b" becomes "a_b" and the length stays.
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) c = '_';
    }
    return text;
}

// Three digits are a minimum: 7 gives "007" and 1000 gives "1000". Sixteen bytes hold any 32-bit
// int with its sign and terminator.
std::string positionText(int position) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%03d", position);
    return buffer;
}

// An empty result tells exportOne to copy the original's bytes instead of rendering.
std::optional<ExportFormat> renderFormat(ExportSettings::Format format) {
    switch (format) {
    case ExportSettings::Format::jpeg: return ExportFormat::jpeg;
    case ExportSettings::Format::heif: return ExportFormat::heif;
    case ExportSettings::Format::tiff16: return ExportFormat::tiff16;
    case ExportSettings::Format::original: return std::nullopt;
    }
    return std::nullopt;
}

// Puts the staged file onto `destination`; when something appeared there since it was
// reserved, that file stays and the photo takes the next name the run has not handed out.
std::filesystem::path place(StagedFile staged, const Exporter::Destination& destination,
                            DestinationReserver& reserver) {
    // The loop ends on success or on any error other than an existing file. The same staged file
    // is offered again under each new name, so a collision costs no second render or copy. This
    // runs on a pool thread while startNext reserves names on the main executor, so the reserver
    // is shared between threads.
    std::filesystem::path target = destination.path;
    for (;;) {
        const auto ec = staged.place(target.filename().string());
        if (!ec) return target;
        if (ec != std::errc::file_exists) throw std::system_error(ec);
        target = reserver.reserve(target.parent_path(), destination.stem, destination.extension);
    }
}

}  // namespace

std::string Exporter::dateStem(Date date) {
    // Floor rather than a plain cast, which would round towards zero: half a second before the
    // epoch is -0.5 and must become -1, still 31 December 1969 in UTC, not 0.
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return "0000-00-00";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buffer;
}

double Exporter::encoderQuality(double quality) {
    double q = quality / 100;
    // Has to come before the clamp, since NaN compares false with both limits and would pass
    // through it. For finite input, 90 gives 0.9, 500 gives 5 and is cut to 1.0, and 5 gives 0.05
    // and is raised to 0.1.
    if (!std::isfinite(q)) q = 0.9;
    return std::clamp(q, 0.1, 1.0);
}

std::pair<std::string, std::string> Exporter::fileStem(const CatalogPhoto& photo, int position,
                                                       const ExportSettings& settings) {
    std::string extension;
    if (settings.format == ExportSettings::Format::original) {
        extension = std::filesystem::path(photo.path).extension().string();
        // The path library returns the extension with its dot, while a stem and extension pair is
        // kept without it, as in the format table.
        if (!extension.empty()) extension.erase(0, 1);
    } else {
        extension = fileExtension(settings.format);
    }
    std::string stem;
    switch (settings.naming) {
    case ExportSettings::Naming::original: {
        const auto dot = photo.filename.rfind('.');
        // Only the last dot splits, so "a.b.jpg" gives "a.b". A leading dot does not count as an
        // extension: ".photo" stays whole instead of leaving an empty stem.
        stem = dot == std::string::npos || dot == 0 ? photo.filename : photo.filename.substr(0, dot);
        break;
    }
    case ExportSettings::Naming::custom:
        stem = (settings.customName.empty() ? std::string("Photo") : settings.customName) + "-" +
               positionText(position);
        break;
    case ExportSettings::Naming::date:
        stem = dateStem(photo.captureDate.value_or(photo.importedAt)) + "-" + positionText(position);
        break;
    }
    stem = cleaned(std::move(stem));
    // Tested after cleaning, on the text that will really be used; "." and ".." would otherwise
    // name directories.
    if (stem.empty() || stem == "." || stem == "..") stem = "Untitled";
    return {std::move(stem), cleaned(std::move(extension))};
}

Exporter::Destination Exporter::reserveDestination(const CatalogPhoto& photo, int position,
                                                   const ExportSettings& settings,
                                                   const std::filesystem::path& folder,
                                                   DestinationReserver& reserver) {
    auto [stem, extension] = fileStem(photo, position, settings);
    // The stem and extension are moved into the result only after this call has used them.
    auto path = reserver.reserve(folder, stem, extension);
    return {std::move(path), std::move(stem), std::move(extension)};
}

std::filesystem::path Exporter::exportOne(const CatalogPhoto& photo, const ExportSettings& settings,
                                          const Destination& destination, const ExportRendering& rendering,
                                          DestinationReserver& reserver, std::stop_token stop) {
    throwIfCancelled(stop);
    // `parent_path()` returns a temporary; binding it to a const reference keeps it alive to the
    // end of the function.
    const auto& folder = destination.path.parent_path();
    const std::string hint = destination.path.filename().string();
    const auto format = renderFormat(settings.format);
    if (!format) {
        // A byte copy of the original: no metadata rule, size or quality applies.
        auto staged = StagedFile::copy(photo.path, folder, hint);
        if (!staged) throw std::system_error(staged.error());
        // Cancellation is not checked between staging and placing, so a copy that has begun is
        // carried through to its final name.
        return place(std::move(staged.value()), destination, reserver);
    }

    // Held in this scope because the request below carries only a pointer to the dictionary, and a
    // reference to `captured`; both must outlive the render call. Left empty, it becomes a null
    // pointer, meaning no metadata.
    std::optional<ExportMetadataBox> metadata;
    if (settings.includeMetadata)
        metadata = ExportMetadataBox{metadataDictionary(photo.path, settings.removeLocation, photo.keywords)};
    throwIfCancelled(stop);
    const CapturedPhoto captured = rendering.capturedPhoto(photo);
    throwIfCancelled(stop);
    // A long edge of 0 or less becomes an absent limit, full size, while 2048 is passed as 2048.0.
    const std::vector<std::uint8_t> bytes = rendering.exportData(
        ExportRenderRequest{captured, photo.recipe,
                            settings.longEdge < 1 ? std::nullopt : std::optional<double>(double(settings.longEdge)),
                            *format, encoderQuality(settings.quality), metadata ? &metadata->dict : nullptr,
                            settings.exportHDR},
        stop);
    // The last point where a stop takes effect: it discards the encoded bytes before anything is
    // written to the folder.
    throwIfCancelled(stop);
    auto staged = StagedFile::write(
        folder, hint, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!staged) throw std::system_error(staged.error());
    return place(std::move(staged.value()), destination, reserver);
}

}  // namespace quorvel
