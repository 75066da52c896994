#pragma once
// The info panel's histogram of the active photo. Each request is keyed by the photo id's
// upper-case text, "-" and the thumbnail version; a new key starts a new generation. A read
// runs off the main thread: the thumbnail file at 256 pixels, else the original, then the
// histogram analysis without overlay. Its result is stored on the main thread only while its
// generation is still the newest; reads already running are not stopped, their results are
// dropped, and a queued read whose generation is stale when it starts reads nothing. The old
// histogram stays until the new one, or none, arrives.
//
// Main thread only, apart from the read itself. May be destroyed while reads run.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Uuid.hpp"
#include "platform/imaging/Image.hpp"
#include "render/Histogram.hpp"

namespace quorvel {

class MainExecutor;

struct InfoHistogramServices {
    using Job = std::function<void()>;
    // Runs a read off the main thread (the task pool's utility lane).
    std::function<void(Job)> runRead;
    // Hands a result back to the main thread.
    std::function<void(Job)> postMain;
    // The picture of a file, at most `maxEdge` long; nothing when unreadable.
    std::function<std::optional<Image>(const std::filesystem::path& file, int maxEdge)> readPicture;
    // The histogram of a picture; nothing when it yields none.
    std::function<std::optional<Histogram>(const Image& picture)> analyse;
};

// The shared task pool's utility lane, `main` for results, the metadata reader and the render
// layer's histogram without overlay.
InfoHistogramServices standardInfoHistogramServices(MainExecutor& main);

class InfoHistogramLoader {
public:
    static constexpr int kMaxEdge = 256;

    explicit InfoHistogramLoader(InfoHistogramServices services);
    ~InfoHistogramLoader();
    InfoHistogramLoader(const InfoHistogramLoader&) = delete;
    InfoHistogramLoader& operator=(const InfoHistogramLoader&) = delete;

    // "<UPPER-CASE UUID>-<version>".
    static std::string keyFor(const Uuid& photo, int thumbVersion);

    // Asks for the histogram of `photo` at `thumbVersion`, read from `thumbnailFile` or else
    // `originalFile`. The key already asked for does nothing.
    void request(const Uuid& photo, int thumbVersion, std::filesystem::path thumbnailFile,
                 std::filesystem::path originalFile);

    const std::string& key() const { return key_; }
    const std::optional<Histogram>& histogram() const { return histogram_; }
    // Called on the main thread whenever a result is stored (a histogram or none).
    std::function<void()> onChanged;

private:
    struct Shared {
        std::atomic<std::uint64_t> newest{0};
        InfoHistogramLoader* owner = nullptr;  // main thread only; null once destroyed
    };

    void store(std::uint64_t generation, std::optional<Histogram> result);

    InfoHistogramServices services_;
    std::shared_ptr<Shared> shared_;
    std::string key_;
    std::optional<Histogram> histogram_;
};

}  // namespace quorvel
