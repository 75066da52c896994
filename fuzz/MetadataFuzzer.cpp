// The library's metadata reader (import's view of a file: type, upright size, capture date
// and information) on outside files. It never throws; an unreadable file gives nothing.
// The reader takes a path, so each input is written to one file of this process first.
#include "FuzzSupport.hpp"

#include "catalog/PhotoMetadata.hpp"
#include "platform/codecs/ImageProperties.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("quorvel-fuzz-metadata-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratchFolder(), ec);
        });
        return p;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    if (size == 0) return 0;
    const std::string_view extension = kMetadataExtensions[data[0] % kMetadataExtensions.size()];
    const ByteSpan bytes = bytesOf(data + 1, size - 1);

    const fs::path file = scratchFolder() / ("input." + std::string(extension));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) finding("the fuzz scratch file cannot be written");
    }
    const auto read = PhotoMetadata::read(file);
    if (read && (read->pixelWidth < 0 || read->pixelHeight < 0)) finding("a negative picture size is reported");

    // The dictionaries alone, as the export and the info panel read them.
    (void)readMetadata(bytes);
    return 0;
}
