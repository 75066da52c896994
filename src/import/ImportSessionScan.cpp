// Scanning a source into candidates, and the previews of candidates.
#include "import/ImportSession.hpp"

#include "catalog/Catalog.hpp"
#include "catalog/CatalogPhoto.hpp"
#include "catalog/PhotoMetadata.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/base/Check.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/text/DateNameOrder.hpp"
#include "platform/text/UnicodeText.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// The extension of a name as a path reads it: after the last dot that is not the first
// character ("a.JPG" -> "JPG", ".jpg" -> none).
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// Splits at the same dot as extensionOf, so only the last suffix goes: "IMG.1.JPG" gives "IMG.1",
// while ".jpg", whose only dot comes first, is returned whole. The result is a view into the
// argument and is valid only as long as that text is.
std::string_view withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// Which extension set a name belongs to: none, processed or RAW.
enum class Readable { no, image, raw };
// Judges by name alone, without opening the file. An extension over 8 characters is turned away
// before the lower-case copy is made, and RAW is asked first, so an extension found in both sets
// would count as RAW.
Readable readableKind(std::string_view name) {
    const std::string_view ext = extensionOf(name);
    if (ext.empty() || ext.size() > 8) return Readable::no;
    const std::string lower = asciiLowercased(ext);
    if (PhotoMetadata::rawExtensions().contains(lower)) return Readable::raw;
    if (PhotoMetadata::imageExtensions().contains(lower)) return Readable::image;
    return Readable::no;
}

// Joins whole seconds and nanoseconds into fractional seconds: 10 s and 500000000 ns become 10.5.
Date dateOf(const struct statx_timestamp& t) {
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
}

// Adds one candidate, or nothing when the file cannot be examined or is not a regular file. With
// followLinks false a link is examined as itself and so fails the regular-file test, even if it
// replaced a real file after the folder was read.
void appendFile(const fs::path& path, std::string name, Readable kind, bool followLinks,
                const ImportFileInfoReader& fileInfo, std::vector<ImportCandidate>& out) {
    const std::optional<ImportFileInfo> info = fileInfo(path, followLinks);
    if (!info || !info->isRegularFile) return;
    ImportCandidate c;
    c.name = std::move(name);
    c.size = info->size;
    c.date = info->date;
    c.url = path;
    c.isRAW = kind == Readable::raw;
    out.push_back(std::move(c));
}

// Lists the folder open at `fd` (taken over) depth-first. Sub-folders are opened relative
// to their parent without following links, so a swapped-in link cannot lead elsewhere.
void listFolder(int fd, const fs::path& folder, const ImportFileInfoReader& fileInfo,
                std::vector<ImportCandidate>& out) {
    // On success the stream owns the descriptor and closedir releases both. On failure the
    // descriptor is still ours and has to be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    struct Entry {
        std::string name;
        unsigned char type;
    };
    // Names are copied out because the record readdir returns may be overwritten by the next call.
    // Reading the whole folder first also allows the sort below, which makes the listing order
    // independent of how the file system stores its entries.
    std::vector<Entry> entries;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;  // hidden, and "." and ".."
        entries.push_back({e->d_name, e->d_type});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // This descriptor belongs to the stream and is not closed separately. The stream stays open
    // while sub-folders are walked, since they are opened relative to it, so each level of nesting
    // holds one descriptor.
    const int dfd = ::dirfd(dir);
    for (Entry& entry : entries) {
        unsigned char type = entry.type;
        // Some file systems do not report a type with the entry. It is then looked up without
        // following links, so that a link is still recognised as one and skipped below. An entry
        // that has vanished meanwhile is passed over.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dfd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_LNK) continue;
        if (type == DT_DIR) {
            const int sub = ::openat(dfd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A sub-folder that cannot be opened is left out, and the rest of the listing goes on.
            if (sub >= 0) listFolder(sub, folder / entry.name, fileInfo, out);
            continue;
        }
        const Readable kind = readableKind(entry.name);
        if (kind == Readable::no) continue;
        // Built before the call below, which moves the name out of the entry.
        const fs::path path = folder / entry.name;
        appendFile(path, std::move(entry.name), kind, false, fileInfo, out);
    }
    ::closedir(dir);
}

// The key that a RAW file and its companion share: folder plus lower-cased name without extension,
// so "/a/IMG_1.JPG" gives "/a/img_1". A camera file has no path, so its folder part is empty and
// the name alone decides: "/img_1".
std::string sidecarKey(const ImportCandidate& c) {
    std::string folder = c.url ? c.url->parent_path().string() : std::string();
    return folder + "/" + lowercased(withoutExtension(c.name));
}

// The scan's order: by date (undated first), then by name; stable.
void sortByDateThenName(std::vector<ImportCandidate>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ImportCandidate& a, const ImportCandidate& b) {
        return lessByDateThenName(a.date.value_or(kUndatedDay), a.name, b.date.value_or(kUndatedDay), b.name);
    });
}

// Prefers the creation date and falls back to the modification date. With neither, the candidate
// stays undated and sorts as kUndatedDay.
std::optional<Date> cameraDate(const CameraFile& file) {
    auto toDate = [](CameraFile::Clock::time_point t) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
        return Date::fromSecondsSince1970(static_cast<double>(ns) / 1e9);
    };
    if (auto created = file.creationDate()) return toDate(*created);
    if (auto modified = file.modificationDate()) return toDate(*modified);
    return std::nullopt;
}

}  // namespace

// Returns nothing when the call fails. Otherwise it trusts only the fields the kernel marks as
// filled in stx_mask, since not every file system supplies them all: an unknown size becomes 0,
// and the date is the birth time, else the modification time, else unset.
std::optional<ImportFileInfo> systemImportFileInfo(const fs::path& file, bool followLinks) {
    struct statx st {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, file.c_str(), flags, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0)
        return std::nullopt;
    ImportFileInfo info;
    info.isRegularFile = (st.stx_mask & STATX_TYPE) && S_ISREG(st.stx_mode);
    info.size = (st.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(st.stx_size) : 0;
    if (st.stx_mask & STATX_BTIME) info.date = dateOf(st.stx_btime);
    else if (st.stx_mask & STATX_MTIME) info.date = dateOf(st.stx_mtime);
    return info;
}

// Expands the chosen paths into candidates, in the order given. A chosen path may itself be a link
// and is followed, for folders and files alike, whereas links met inside a folder are skipped.
// Paths that are empty, missing or without a readable extension add nothing.
std::vector<ImportCandidate> enumerateFiles(const std::vector<fs::path>& urls, const ImportFileInfoReader& fileInfo) {
    std::vector<ImportCandidate> out;
    for (const fs::path& url : urls) {
        struct stat st {};
        if (url.empty() || ::stat(url.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int fd = ::open(url.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) listFolder(fd, url, fileInfo, out);
            continue;
        }
        std::string name = lastComponent(url.native());
        const Readable kind = readableKind(name);
        if (kind == Readable::no) continue;
        appendFile(url, std::move(name), kind, true, fileInfo, out);
    }
    return out;
}

// Takes two passes because a companion may come before its RAW file in the list. Only files that
// are not RAW are marked; two RAW files sharing a key leave each other alone.
void markSidecars(std::vector<ImportCandidate>& candidates) {
    std::unordered_set<std::string> rawKeys;
    for (const ImportCandidate& c : candidates)
        if (c.isRAW) rawKeys.insert(sidecarKey(c));
    if (rawKeys.empty()) return;
    for (ImportCandidate& c : candidates)
        if (!c.isRAW && rawKeys.contains(sidecarKey(c))) c.isSidecar = true;
}

// Both routes end in finishScan on the main thread: a camera's list is built right here, while
// paths are walked on the task pool and posted back. Date reading for the previous listing is
// stopped first, so its late results cannot touch the new one.
void ImportSession::scan(Catalog& catalog, Completion done) {
    QUORVEL_CHECK(onMainThread());
    setIsScanning(true);
    stopReadingDates();
    setIsReadingDates(false);
    Catalog::WeakRef catalogRef = catalog.weakSelf();

    if (source_.kind() == ImportSource::Kind::camera) {
        // The watcher's snapshot of the media list: no device I/O on this thread.
        std::vector<ImportCandidate> list;
        // Without a device the list is simply empty, and still goes through finishScan so that the
        // scanning state is cleared.
        const CameraDeviceHandle& device = source_.connectedCamera().device;
        for (const CameraFileHandle& file : device ? device->mediaFiles() : std::vector<CameraFileHandle>{}) {
            if (!file) continue;
            std::string name = file->name();
            if (name.empty()) continue;
            const Readable kind = readableKind(name);
            if (kind == Readable::no) continue;
            ImportCandidate c;
            c.name = std::move(name);
            c.size = file->size();
            c.date = cameraDate(*file);
            c.cameraFile = file;
            c.isRAW = kind == Readable::raw;
            list.push_back(std::move(c));
        }
        finishScan(std::move(list), &catalog);
        // Posted rather than called, so the completion runs after scan has returned, as it does on
        // the pool route. It is dropped if the session has gone by then.
        if (done) services_.executor->post([weak = WeakRef(self_), done = std::move(done)] {
            if (weak.lock()) done();
        });
        return;
    }

    // On a card only the DCIM folder is walked. If the card has none, enumerateFiles skips the
    // path and the listing is empty.
    std::vector<fs::path> urls = source_.kind() == ImportSource::Kind::card
                                     ? std::vector<fs::path>{source_.cardVolume().url / "DCIM"}
                                     : source_.filePaths();
    // The worker uses only what it captured and never touches the session. Session and catalog
    // travel as weak references, locked again on the executor, so a long walk keeps neither alive.
    services_.taskPool->submit(
        TaskPriority::userInitiated,
        [urls = std::move(urls), fileInfo = services_.fileInfo, executor = services_.executor, weak = WeakRef(self_),
         catalogRef = std::move(catalogRef), done = std::move(done)]() mutable {
            std::vector<ImportCandidate> list = enumerateFiles(urls, fileInfo);
            executor->post([list = std::move(list), weak = std::move(weak), catalogRef = std::move(catalogRef),
                            done = std::move(done)]() mutable {
                auto self = weak.lock();
                if (!self) return;
                // The catalog may have gone while the session lives on. The listing is then still
                // shown, without the check for duplicates.
                auto library = catalogRef.lock();
                (*self)->finishScan(std::move(list), library ? *library : nullptr);
                if (done) done();
            });
        });
}

// The order matters: sidecar and duplicate marks are set before include is worked out from them,
// and the list is complete and sorted before setCandidates publishes it.
void ImportSession::finishScan(std::vector<ImportCandidate> list, Catalog* catalog) {
    markSidecars(list);
    if (catalog) {
        const auto& counts = catalog->duplicateKeyCounts();
        for (ImportCandidate& c : list) {
            auto it = counts.find(duplicateKey(c.name, c.size));
            // A key may be present with a count of zero, which does not make the candidate a
            // duplicate.
            c.isDuplicate = it != counts.end() && it->second > 0;
        }
    }
    sortByDateThenName(list);
    // A mark excludes a candidate only while the matching skip option is on: a duplicate stays
    // included when skipDuplicates_ is off.
    for (ImportCandidate& c : list)
        c.include = !(skipDuplicates_ && c.isDuplicate) && !(skipSidecars_ && c.isSidecar);
    setCandidates(std::move(list));
    setIsScanning(false);
    // Started once the listing has been handed on, so its readers do not hold up the
    // candidates' first showing.
    const bool anyFile = std::any_of(candidates_.begin(), candidates_.end(), [](const ImportCandidate& c) { return c.url.has_value(); });
    // Set before the reading itself starts, so no moment appears between listing and reading in
    // which the dates look final. Camera candidates have no path, so for them this stays false.
    setIsReadingDates(anyFile);
    if (anyFile)
        services_.executor->post([weak = WeakRef(self_)] {
            // By the time this runs, another scan may have begun, which will post its own start,
            // or a reading may already be under way. Either way this one has nothing to do.
            if (auto self = weak.lock(); self && !(*self)->isScanning_ && !(*self)->dateReading_) (*self)->readCaptureDates();
        });
}

// One pass of capture-date reading over the candidates of one listing. Workers take files
// in turn and hand dates over in small batches, so the sheet regroups a few times a second
// rather than once per file.
struct ImportSession::DateReading {
    std::vector<std::pair<Uuid, fs::path>> files;
    // Index of the next file to take. Each fetch_add gives one worker a distinct index, so no file
    // is read twice and slow files do not hold up the other workers.
    std::atomic<std::size_t> next{0};
    // Workers not yet finished. The one that brings it to zero posts the final hand-over.
    std::atomic<int> running{0};
    std::atomic<bool> stopped{false};

    std::mutex mutex;
    std::vector<std::pair<Uuid, Date>> ready;  // guarded by mutex
    std::chrono::steady_clock::time_point lastHandOver;  // guarded by mutex
    bool handOverPosted = false;  // guarded by mutex
};

void ImportSession::setIsReadingDates(bool value) {
    if (isReadingDates_ == value) return;
    isReadingDates_ = value;
    announce(ImportSessionProperty::isReadingDates);
}

// Workers notice the flag before taking another file, so one already being read is finished.
// Resetting the pointer makes datesArrived ignore whatever they still post, and their own shared
// pointers keep the data alive until they end.
void ImportSession::stopReadingDates() {
    if (dateReading_) dateReading_->stopped = true;
    dateReading_.reset();
}

void ImportSession::readCaptureDates() {
    stopReadingDates();
    auto reading = std::make_shared<DateReading>();
    for (const ImportCandidate& c : candidates_)
        if (c.url) reading->files.emplace_back(c.id, *c.url);
    if (reading->files.empty()) {
        setIsReadingDates(false);
        return;
    }
    dateReading_ = reading;
    setIsReadingDates(true);
    // Never more workers than files: 2 files get at most 2 workers.
    const int workers = static_cast<int>(std::min<std::size_t>(reading->files.size(), kDateReaders));
    // Set before the first submit. Otherwise a quick worker could reach zero while others had yet
    // to start, and end the pass early.
    reading->running = workers;
    reading->lastHandOver = std::chrono::steady_clock::now();
    auto reader = services_.captureDate ? services_.captureDate
                                        : std::function<std::optional<Date>(const fs::path&)>(PhotoMetadata::captureDate);
    for (int w = 0; w < workers; ++w) {
        services_.taskPool->submit(
            TaskPriority::userInitiated, [reading, reader, executor = services_.executor, weak = WeakRef(self_)] {
                constexpr std::size_t kBatch = 200;
                constexpr auto kInterval = std::chrono::milliseconds(150);
                while (!reading->stopped) {
                    const std::size_t i = reading->next.fetch_add(1);
                    if (i >= reading->files.size()) break;
                    std::optional<Date> date;
                    // An exception must not leave the loop: the worker would miss its count-down
                    // below, the final hand-over would never be posted and the session would stay
                    // in its reading state.
                    try {
                        date = reader(reading->files[i].second);
                    } catch (...) {
                        // A date that cannot be read leaves the file date.
                    }
                    bool post = false;
                    {
                        std::lock_guard lock(reading->mutex);
                        if (date) reading->ready.emplace_back(reading->files[i].first, *date);
                        const auto now = std::chrono::steady_clock::now();
                        // At most one hand-over waits at a time, so a busy main thread receives
                        // one larger batch instead of a queue of small ones. With 50 dates ready,
                        // it is posted once 150 ms have passed since the last; with 200 ready, at
                        // once.
                        if (!reading->handOverPosted && !reading->ready.empty() &&
                            (reading->ready.size() >= kBatch || now - reading->lastHandOver >= kInterval)) {
                            reading->handOverPosted = true;
                            reading->lastHandOver = now;
                            post = true;
                        }
                    }
                    if (post) executor->post([weak, reading] {
                        if (auto self = weak.lock()) (*self)->datesArrived(reading, false);
                    });
                }
                // Each worker added its dates before counting down, so the final hand-over finds
                // whatever was too little or too recent to be posted by the loop.
                if (--reading->running == 0) executor->post([weak, reading] {
                    if (auto self = weak.lock()) (*self)->datesArrived(reading, true);
                });
            });
    }
}

// Runs on the executor and takes everything ready at that moment, whichever post brought it here.
// Clearing handOverPosted under the same lock lets workers post again for dates that come after
// the swap.
void ImportSession::datesArrived(const std::shared_ptr<DateReading>& reading, bool last) {
    if (reading != dateReading_) return;  // a newer listing replaced it
    std::vector<std::pair<Uuid, Date>> dates;
    {
        std::lock_guard lock(reading->mutex);
        dates.swap(reading->ready);
        reading->handOverPosted = false;
    }
    if (!dates.empty()) {
        std::unordered_map<Uuid, Date> byID(dates.begin(), dates.end());
        // Works on a copy of the current candidates, so include choices made since the scan are
        // kept. Dates are matched by id because sorting moves candidates about. If no date
        // differs, nothing is published and the sheet does not regroup.
        std::vector<ImportCandidate> list = candidates_;
        bool changed = false;
        for (ImportCandidate& c : list) {
            const auto found = byID.find(c.id);
            if (found == byID.end() || c.date == found->second) continue;
            c.date = found->second;
            changed = true;
        }
        if (changed) {
            sortByDateThenName(list);
            setCandidates(std::move(list));
        }
    }
    if (last) {
        dateReading_.reset();
        setIsReadingDates(false);
    }
}

// The handler is called at most once, on the executor, with an image or with nothing. A stopped
// request or a vanished session means it is not called at all.
void ImportSession::thumbnail(const ImportCandidate& candidate, std::stop_token stop, ThumbnailHandler handler) {
    QUORVEL_CHECK(onMainThread());
    if (!handler) return;
    MainExecutor* executor = services_.executor;
    // Back on the executor, unless the request was dropped or the session has gone.
    auto deliver = [executor, weak = WeakRef(self_), stop, handler = std::move(handler)](std::optional<Image> image) mutable {
        // Checked here to save a pointless post, and again on the executor because the request may
        // be dropped while the post waits.
        if (stop.stop_requested()) return;
        executor->post([weak, stop, handler = std::move(handler), image = std::move(image)]() mutable {
            if (stop.stop_requested() || !weak.lock()) return;
            handler(std::move(image));
        });
    };

    if (candidate.url) {
        // A file without a preview is no photo the library could show: marked before the
        // handler hears of it, so the cell and the counts change together.
        auto markIfNone = [executor, weak = WeakRef(self_), id = candidate.id, empty = candidate.size == 0,
                           deliver = std::move(deliver)](std::optional<Image> image) mutable {
            if (!image)
                executor->post([weak, id, empty] {
                    if (auto self = weak.lock())
                        (*self)->markUnreadable(id, empty ? "The file is empty." : "There is no picture Quorvel can read in this file.");
                });
            deliver(std::move(image));
        };
        services_.taskPool->submit(TaskPriority::utility,
                                   [file = *candidate.url, stop, markIfNone = std::move(markIfNone)]() mutable {
                                       if (stop.stop_requested()) return;
                                       markIfNone(PhotoMetadata::thumbnail(file, 240));
                                   });
        return;
    }
    if (candidate.cameraFile) {
        // The camera's request queues on its own worker; a dropped cell cancels it there. The
        // stop callback lives as long as the handler, which the request holds.
        struct Pending {
            std::mutex mutex;
            std::optional<std::stop_callback<std::function<void()>>> onStop;
        };
        // Shared because the stop callback can only be made once the request exists, while the
        // handler that has to keep it alive is handed over before that.
        auto pending = std::make_shared<Pending>();
        TaskPool* pool = services_.taskPool;
        auto request = candidate.cameraFile->requestThumbnail(
            [pool, stop, pending, deliver = std::move(deliver)](std::optional<std::vector<std::uint8_t>> bytes) mutable {
                if (stop.stop_requested()) return;
                if (!bytes) {
                    deliver(std::nullopt);
                    return;
                }
                // Decoding moves to the pool so that it does not occupy the thread on which the
                // camera delivered the bytes.
                pool->submit(TaskPriority::utility, [bytes = std::move(*bytes), deliver = std::move(deliver)]() mutable {
                    std::optional<Image> image;
                    try {
                        image = decodeImage(bytes);
                    } catch (...) {
                        // Data that do not decode give no preview.
                    }
                    deliver(std::move(image));
                });
            });
        if (request) {
            // Held weakly because the request holds the handler, which holds the stop callback; a
            // strong reference here would close the circle and keep all of them alive.
            std::weak_ptr<CameraRequest> weakRequest = request;
            std::lock_guard lock(pending->mutex);
            // If stop was already requested, constructing the callback runs it at once, so a drop
            // that came before this point still cancels the request.
            pending->onStop.emplace(stop, std::function<void()>([weakRequest] {
                                        if (auto r = weakRequest.lock()) r->cancel();
                                    }));
        }
        return;
    }
    // Neither a path nor a camera file: the handler still gets its answer, an empty one.
    deliver(std::nullopt);
}

}  // namespace quorvel
