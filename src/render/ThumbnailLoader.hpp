#pragma once
// What a thumbnail view does, without the drawing: which picture of a photo to show, and
// the load that fetches one from disk without blocking the main executor. The view (a
// toolkit item) owns one loader, hands it its inputs, and draws `image()` (its placeholder
// while there is none).
//
// The load: the memory cache for (photo, version, tier); else a slot of the cache's decode
// gate, then a decode off the main thread of the library's thumbnail file "Thumbnails/<ID>.jpg"
// at `maxPixel`, falling back to the photo's original (its embedded thumbnail, or the
// picture decoded at a reduced scale: a large PNG or TIFF without one is decoded whole);
// the picture is stored in the tier and shown. A load whose identity (photo, version,
// maxPixel) has changed is cancelled: it still finishes a decode it has started, but
// changes neither the cache nor the view, and a load cancelled while it waits for the gate
// releases its slot as soon as it gets one. Nothing is reported: when both sources give
// nothing the view keeps what it shows.
//
// Threading: the main executor's thread (checked); the decode runs on `runDetached`.
#include "catalog/Catalog.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/imaging/Image.hpp"
#include "render/ThumbnailMemoryCache.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

struct ThumbnailLoaderServices {
    // Upright, long side at most the given edge; nothing for an unreadable file. Called off
    // the main thread. PhotoMetadata::thumbnail when empty.
    std::function<std::optional<Image>(const std::filesystem::path&, int)> decode;
    // Runs a decode off the main thread at utility priority; the shared pool when empty.
    std::function<void(std::function<void()>)> runDetached;
};

class ThumbnailLoader {
public:
    // Follows the catalog's published thumbnail versions for as long as it exists.
    ThumbnailLoader(Catalog& catalog, ThumbnailMemoryCache& cache, ThumbnailLoaderServices services = {});
    // Cancels the running load.
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // The view's inputs. A new photo takes the catalog's current thumbnail version as its
    // observed one; the picture shown stays until a load delivers the new photo's.
    void setPhoto(const Uuid& id, int maxPixel);
    // max(observed version, the catalog's version of the photo, 0 when it has none).
    int version() const;
    // "<ID>-<version>-<maxPixel>": a change cancels the running load and starts a new one.
    std::string taskIdentity() const;
    // The picture to draw; none: the placeholder.
    const ThumbnailPicture& image() const { return image_; }
    // Told after image() changed.
    std::function<void()> imageChanged;

    // The two places a picture comes from.
    std::filesystem::path thumbnailFile() const;
    std::optional<std::filesystem::path> originalFile() const;

private:
    struct Load;
    // One view evaluation: the cached picture when none is shown, and the load for the
    // current identity.
    void evaluate();
    // The catalog published its thumbnail versions: keeps this photo's when it changed.
    void thumbnailVersionsChanged();
    void startLoad();
    void show(ThumbnailPicture picture);

    const Catalog& catalog_;
    ThumbnailMemoryCache& cache_;
    ThumbnailLoaderServices services_;
    std::optional<Uuid> id_;
    int maxPixel_ = 0;
    int observedVersion_ = 0;
    ThumbnailPicture image_;
    std::string loadIdentity_;
    std::shared_ptr<Load> load_;
    Connection versionsChanged_;
};

}  // namespace quorvel
