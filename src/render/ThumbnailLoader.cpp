#include "render/ThumbnailLoader.hpp"

#include "catalog/PhotoMetadata.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

#include <algorithm>
#include <utility>

namespace quorvel {

// One load's state, shared with its continuations: they outlive the loader when it goes
// away mid-load, and must still give the gate slot back.
struct ThumbnailLoader::Load {
    ThumbnailLoader* owner = nullptr;  // null once cancelled
    Uuid id;
    int version = 0;
    int maxPixel = 0;
};

ThumbnailLoader::ThumbnailLoader(Catalog& catalog, ThumbnailMemoryCache& cache, ThumbnailLoaderServices services)
    : catalog_(catalog), cache_(cache), services_(std::move(services)) {
    versionsChanged_ = catalog.propertyDidChange.connect([this](CatalogProperty property) {
        if (property == CatalogProperty::thumbnailVersions) thumbnailVersionsChanged();
    });
    if (!services_.decode)
        services_.decode = [](const std::filesystem::path& file, int maxPixel) {
            return PhotoMetadata::thumbnail(file, maxPixel);
        };
    if (!services_.runDetached)
        services_.runDetached = [](std::function<void()> job) {
            TaskPool::shared().submit(TaskPriority::utility, std::move(job));
        };
}

ThumbnailLoader::~ThumbnailLoader() {
    if (load_) load_->owner = nullptr;
}

void ThumbnailLoader::setPhoto(const Uuid& id, int maxPixel) {
    QUORVEL_CHECK(cache_.executor().isCurrent());
    if (id_ != id) observedVersion_ = catalog_.thumbnailVersion(id);
    id_ = id;
    maxPixel_ = maxPixel;
    evaluate();
}

void ThumbnailLoader::thumbnailVersionsChanged() {
    QUORVEL_CHECK(cache_.executor().isCurrent());
    if (!id_) return;
    const int current = catalog_.thumbnailVersion(*id_);
    if (current == observedVersion_) return;
    observedVersion_ = current;
    evaluate();
}

int ThumbnailLoader::version() const {
    return std::max({observedVersion_, id_ ? catalog_.thumbnailVersion(*id_) : 0, 0});
}

std::string ThumbnailLoader::taskIdentity() const {
    if (!id_) return {};
    return id_->text() + "-" + std::to_string(version()) + "-" + std::to_string(maxPixel_);
}

std::filesystem::path ThumbnailLoader::thumbnailFile() const {
    return catalog_.libraryURL() / "Thumbnails" / (id_ ? id_->text() + ".jpg" : std::string());
}

std::optional<std::filesystem::path> ThumbnailLoader::originalFile() const {
    std::optional<CatalogPhoto> photo = catalog_.photo(id_);
    if (!photo) return std::nullopt;
    return std::filesystem::path(photo->path);
}

void ThumbnailLoader::evaluate() {
    if (!id_) return;
    const bool highRes = ThumbnailMemoryCache::usesHighResTier(maxPixel_);
    if (!image_)
        if (ThumbnailPicture cached = cache_.image(*id_, version(), highRes)) show(std::move(cached));
    const std::string identity = taskIdentity();
    if (identity == loadIdentity_) return;
    loadIdentity_ = identity;
    if (load_) load_->owner = nullptr;
    startLoad();
}

void ThumbnailLoader::startLoad() {
    auto load = std::make_shared<Load>(Load{this, *id_, version(), maxPixel_});
    load_ = load;
    const bool highRes = ThumbnailMemoryCache::usesHighResTier(load->maxPixel);
    if (ThumbnailPicture cached = cache_.image(load->id, load->version, highRes)) {
        if (cached != image_) show(std::move(cached));
        return;
    }
    // Resolved now: the catalog belongs to this thread, the decode runs elsewhere. Both
    // steps run without a pause, so one cache lookup serves for the two the view makes.
    std::filesystem::path thumbnail = thumbnailFile();
    std::optional<std::filesystem::path> original = originalFile();
    cache_.gate().acquire([load, life = cache_.lifeline(), thumbnail = std::move(thumbnail),
                           original = std::move(original), decode = services_.decode,
                           runDetached = services_.runDetached] {
        // Runs on the cache's thread, from its own gate: the cache lives.
        ThumbnailMemoryCache& cache = *life->cache();
        if (!load->owner) {
            cache.gate().release();
            return;
        }
        // The decode finishes even when the load is cancelled meanwhile; its slot is held
        // until then, so at most the gate's limit of decodes ever run. The cache may go
        // meanwhile (its model closed): the result then has nowhere to go.
        runDetached([load, life, thumbnail, original, decode] {
            std::optional<Image> decoded = decode(thumbnail, load->maxPixel);
            if (!decoded && original) decoded = decode(*original, load->maxPixel);
            ThumbnailPicture picture = decoded && !decoded->isEmpty() ? thumbnailPicture(*decoded) : nullptr;
            life->post([load, life, picture = std::move(picture)] {
                ThumbnailMemoryCache* alive = life->cache();
                if (alive == nullptr) return;
                alive->gate().release();
                if (!picture || !load->owner) return;
                alive->store(load->id, load->version, ThumbnailMemoryCache::usesHighResTier(load->maxPixel), picture);
                load->owner->show(picture);
            });
        });
    });
}

void ThumbnailLoader::show(ThumbnailPicture picture) {
    image_ = std::move(picture);
    if (imageChanged) imageChanged();
}

}  // namespace quorvel
