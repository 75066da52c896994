#pragma once
// Writes developed photos, or copies of their originals, as files. This header holds the
// metadata step: what a rendered export (JPEG, HEIF, 16-bit TIFF) carries of its original
// and of the catalog. The `original` format is a byte copy and never comes here.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codecs/ImageProperties.hpp"

namespace quorvel {

// The metadata dictionary built for one photo, handed from the task that builds it to the
// task that renders; never changed after it is built.
struct ExportMetadataBox {
    MetadataDictionaries dict;
};

class Exporter {
public:
    // The metadata an export with includeMetadata on carries; never fails:
    // - EXIF: every entry of the original's EXIF directory, unchanged, except the maker note
    //   (the encoder replaces the pixel dimensions with the written size);
    // - TIFF: the original's descriptive IFD0 entries with Orientation 1 and Software
    //   "Quorvel" set; nothing at all when the original has no such entry;
    // - GPS: every entry of the original's GPS directory, only when removeLocation is off;
    // - keywords: the catalog keywords in order (also when the original cannot be read).
    // Never carried: maker groups, the embedded thumbnail, the picture layout, DNG tags, the
    // file's own IPTC and XMP. A missing, unreadable or non-image original gives only the
    // keywords.
    static MetadataDictionaries metadataDictionary(const std::filesystem::path& original, bool removeLocation,
                                                   const std::vector<std::string>& keywords);
};

}  // namespace quorvel
