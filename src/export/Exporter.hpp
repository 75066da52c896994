#pragma once
// Writes developed photos, or copies of their originals, as files in one folder.
//
// A run (export_) numbers the photos by their place in the list and exports several at once:
// each photo is one task on the pool's user-initiated lane with its own stop token;
// everything else (the published fields, starting the next photo in list order and
// reserving its name with DestinationReserver, the results) happens on the main executor,
// so names are handed out in list order.
// Nothing in the folder is ever overwritten: a file is finished under a hidden temporary
// name and then renamed onto its reserved name without replacing; when another program took
// that name meanwhile, the photo reserves the next free name and tries again.
//
//     Exporter exporter(mainExecutor);
//     auto c = exporter.changed.connect([&](Exporter::Field) { /* re-read the fields */ });
//     exporter.export_(photos, folder, settings, ExportRendering::with(renderer),
//                      [](std::vector<std::filesystem::path> written) { ... });
//     exporter.stop();  // from the Stop button
//
// All members except the static ones are used on the main executor's thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "export/DestinationReserver.hpp"
#include "export/ExportRendering.hpp"
#include "export/ExportSettings.hpp"
#include "platform/base/Date.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

// The metadata dictionary built for one photo, handed from the task that builds it to the
// task that renders; never changed after it is built.
struct ExportMetadataBox {
    MetadataDictionaries dict;
};

class Exporter {
public:
    // The published fields; `changed` names the one just stored.
    enum class Field { done, total, running, failures };
    using Completion = std::function<void(std::vector<std::filesystem::path>)>;

    // `processorCount` tells how many processors this process may run on
    // (activeProcessorCount when empty).
    explicit Exporter(MainExecutor& main, TaskPool& pool = TaskPool::shared(),
                      std::function<int()> processorCount = {});
    // Stops a run still going and waits for its photos in progress; the completion is then
    // never called.
    ~Exporter();
    Exporter(const Exporter&) = delete;
    Exporter& operator=(const Exporter&) = delete;

    // Photos finished in the current (or last) run, written or failed.
    int done() const { return done_; }
    int total() const { return total_; }
    bool running() const { return running_; }
    // One line per failed photo, filename + ": " + the reason, in the order they arrived.
    const std::vector<std::string>& failures() const { return failures_; }
    // Set by stop(); stays set after the run until the next one starts.
    bool cancelled() const { return cancelled_; }

    // Sent after each stored change of a published field.
    Signal<Field> changed;

    // Exports `photos` (numbered from 1 in this order) into `folder`. `completion` is called
    // on the main executor with the written files in photo order; per-photo failures go to
    // failures(). Requires that no run is going.
    void export_(std::vector<CatalogPhoto> photos, std::filesystem::path folder, ExportSettings settings,
                 ExportRendering rendering, Completion completion);
    // No further photo starts; photos in progress end at their next check (a render at
    // once), without a failure line. Files already written stay; the run then completes
    // with them.
    void stop();

    // Photos exported at once: 1 for a single photo, else 2 below 4 processors, else half
    // the processors, at most 4.
    static int workerCount(int photoCount, int processorCount);
    // The processors this process may run on (its affinity mask), at least 1.
    static int activeProcessorCount();

    // File stem and extension of the photo at `position` (from 1). Extension: "jpg",
    // "heic", "tiff", or for `original` the extension of `path` in its own case (may be
    // empty). Stem: the file name without its last extension; customName ("Photo" when
    // empty, kept untrimmed) + "-" + position as "%03d"; or the capture day (else the import
    // day) as "yyyy-MM-dd" in local time + "-" + position. "/", NUL and control characters
    // become "_", so a name never leaves the folder; a stem that would be "", "." or ".."
    // is "Untitled".
    static std::pair<std::string, std::string> fileStem(const CatalogPhoto& photo, int position,
                                                        const ExportSettings& settings);
    // "yyyy-MM-dd" of `date` in the local time zone.
    static std::string dateStem(Date date);
    // quality / 100; 0.9 when that is not finite; then clamped to 0.1 ... 1.0.
    static double encoderQuality(double quality);

    // Where one photo goes: the path reserved for it, and the stem and extension it was made
    // of (for the next free name when another program takes that path first).
    struct Destination {
        std::filesystem::path path;
        std::string stem;
        std::string extension;
    };
    // Reserves the name of the photo at `position` (from 1) in `folder`.
    static Destination reserveDestination(const CatalogPhoto& photo, int position, const ExportSettings& settings,
                                          const std::filesystem::path& folder, DestinationReserver& reserver);
    // One photo, on the calling thread: copy the original, or render, encode and write.
    // Returns where the file landed. Throws TaskCancelled when `stop` is requested before
    // the copy or the write begins, std::system_error for file errors, and whatever reading
    // or rendering the original throws.
    static std::filesystem::path exportOne(const CatalogPhoto& photo, const ExportSettings& settings,
                                           const Destination& destination, const ExportRendering& rendering,
                                           DestinationReserver& reserver, std::stop_token stop);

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

private:
    struct Run;
    struct InFlight {
        std::stop_source stop;
        TaskHandle<void> task;
    };
    struct Outcome {
        bool cancelled = false;
        std::filesystem::path location;  // empty on failure
        std::string error;
    };

    void startNext();
    void finishPhoto(std::size_t index, Outcome outcome);
    void finishRun();
    template <class T>
    void store(T& field, T value, Field which);

    MainExecutor& main_;
    TaskPool& pool_;
    std::function<int()> processorCount_;

    int done_ = 0;
    int total_ = 0;
    bool running_ = false;
    std::vector<std::string> failures_;
    bool cancelled_ = false;

    std::unique_ptr<Run> run_;
    std::map<std::size_t, InFlight> inFlight_;  // by photo index
    // Expires with the exporter, so outcomes posted by photos still running are dropped.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quorvel
