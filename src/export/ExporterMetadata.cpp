// Exporter: the metadata dictionary of one export.
#include "export/Exporter.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quorvel {

MetadataDictionaries Exporter::metadataDictionary(const std::filesystem::path& original, bool removeLocation,
                                                  const std::vector<std::string>& keywords) {
    constexpr std::uint16_t kMakerNoteTag = 0x927C;
    MetadataDictionaries dict;
    for (ExifEntry& e : readCarriedMetadata(original).entries) {
        if (e.directory == ExifDirectory::exif && e.tag == kMakerNoteTag) continue;
        if (e.directory == ExifDirectory::gps && removeLocation) continue;
        dict.entries.push_back(std::move(e));
    }
    // Only an original with a TIFF dictionary gets the two settings; none is made up.
    if (dict.has(ExifDirectory::tiff)) {
        dict.tiff[std::string(property::orientation)] = std::int64_t(1);
        dict.tiff[std::string(property::software)] = std::string("Quorvel");
    }
    dict.keywords = keywords;
    return dict;
}

}  // namespace quorvel
