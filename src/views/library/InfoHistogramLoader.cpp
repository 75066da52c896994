/*
 * Reads a photo's picture in a background job, turns it into a histogram and hands that to the
 * main thread, with the file, analysis and thread work done by replaceable function objects. A
 * generation counter, shared by the loader and its jobs, decides which job still counts; it is
 * checked before the read, before the analysis and again before storing.
 */
#include "views/library/InfoHistogramLoader.hpp"

#include <utility>

#include "catalog/PhotoMetadata.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

InfoHistogramServices standardInfoHistogramServices(MainExecutor& main) {
    InfoHistogramServices services;
    services.runRead = [](InfoHistogramServices::Job job) {
        (void)TaskPool::shared().submit(TaskPriority::utility, std::move(job));
    };
    services.postMain = [&main](InfoHistogramServices::Job job) { main.post(std::move(job)); };
    services.readPicture = [](const std::filesystem::path& file, int maxEdge) {
        return PhotoMetadata::thumbnail(file, maxEdge);
    };
    services.analyse = [](const Image& picture) -> std::optional<Histogram> {
        return Histogram::compute(Histogram::encodedPicture(picture), {}).histogram;
    };
    return services;
}

InfoHistogramLoader::InfoHistogramLoader(InfoHistogramServices services)
    : services_(std::move(services)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

InfoHistogramLoader::~InfoHistogramLoader() {
    // Posted results test this pointer on the main thread, where it is also cleared, so it needs
    // no lock. The jobs hold the shared block themselves, so it outlives the loader.
    shared_->owner = nullptr;
    // Queued reads find themselves stale and read nothing.
    shared_->newest.fetch_add(1);
}

std::string InfoHistogramLoader::keyFor(const Uuid& photo, int thumbVersion) {
    return photo.text() + "-" + std::to_string(thumbVersion);
}

void InfoHistogramLoader::request(const Uuid& photo, int thumbVersion, std::filesystem::path thumbnailFile,
                                  std::filesystem::path originalFile) {
    std::string key = keyFor(photo, thumbVersion);
    // The key is kept even when the result was none, so a file without a histogram is not read
    // again until the version or the photo changes.
    if (key == key_) return;
    key_ = std::move(key);
    // fetch_add returns the old value, so adding 1 gives this request's own number: the first
    // request moves the counter from 0 to 1 and is generation 1.
    const std::uint64_t generation = shared_->newest.fetch_add(1) + 1;
    // The job captures copies of the services and the shared block, not `this`, because the loader
    // may be gone when it runs.
    services_.runRead([services = services_, shared = shared_, generation, thumbnailFile = std::move(thumbnailFile),
                       originalFile = std::move(originalFile)] {
        if (shared->newest.load() != generation) return;
        std::optional<Image> picture = services.readPicture(thumbnailFile, kMaxEdge);
        if (!picture) picture = services.readPicture(originalFile, kMaxEdge);
        std::optional<Histogram> result;
        // A newer request may have arrived during the read; the analysis is then skipped.
        if (picture && shared->newest.load() == generation) {
            try {
                result = services.analyse(*picture);
            } catch (const std::exception&) {
                // An analysis that fails shows no histogram; nothing is reported.
            }
        }
        services.postMain([shared, generation, result = std::move(result)]() mutable {
            if (shared->owner) shared->owner->store(generation, std::move(result));
        });
    });
}

void InfoHistogramLoader::store(std::uint64_t generation, std::optional<Histogram> result) {
    if (shared_->newest.load() != generation) return;
    histogram_ = std::move(result);
    if (onChanged) onChanged();
}

}  // namespace quorvel
