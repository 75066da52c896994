#pragma once
// One file a scan found: a file on disk (files or card source) or an item on a camera.
// Exactly one of `url` and `cameraFile` is set in every candidate a scan makes.
#include "import/CameraBackend.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

struct ImportCandidate {
    // Fresh for every candidate of every scan.
    Uuid id = Uuid::random();
    // Shown to the user; the key of duplicates, sidecars and the order.
    std::string name;
    std::int64_t size = 0;
    // Birth time, else modification time (a camera item: its own date); none when unknown.
    std::optional<Date> date;
    std::optional<std::filesystem::path> url;
    CameraFileHandle cameraFile;
    bool isRAW = false;
    bool isDuplicate = false;
    // A non-RAW file beside a RAW file of the same base name.
    bool isSidecar = false;
    bool include = true;
    // Why no preview could be made of the file (empty, or no picture in it): set once its
    // preview fails, which also unchecks it; the user may still check it.
    std::optional<std::string> unreadableReason;
};

}  // namespace quorvel
