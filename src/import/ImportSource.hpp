#pragma once
// Where an import reads from: chosen files and folders, a memory card or a camera. The id
// tells sources apart for the window's sheet (two file sources with the same paths in the
// same order are the same); the title is the sheet's heading. The rest of the import
// session builds on this record.
#include "import/CardVolume.hpp"
#include "import/ConnectedCamera.hpp"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {

class ImportSource {
public:
    enum class Kind { files, card, camera };

    static ImportSource files(std::vector<std::filesystem::path> paths);
    static ImportSource card(CardVolume volume);
    static ImportSource camera(ConnectedCamera camera);

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    // Only for the matching kind; throws std::bad_variant_access otherwise.
    const std::vector<std::filesystem::path>& filePaths() const { return std::get<0>(payload_); }
    const CardVolume& cardVolume() const { return std::get<1>(payload_); }
    const ConnectedCamera& connectedCamera() const { return std::get<2>(payload_); }

    // "files:" + the paths joined with "|", "card:" + the mount point, "camera:" + its id.
    std::string id() const;
    // One file: its last path component; otherwise the count + " items". A card or a camera:
    // its name.
    std::string title() const;

private:
    using Payload = std::variant<std::vector<std::filesystem::path>, CardVolume, ConnectedCamera>;
    explicit ImportSource(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace quorvel
