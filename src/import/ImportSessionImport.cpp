// Importing the chosen candidates into the library.
#include "import/ImportSession.hpp"

#include "catalog/Catalog.hpp"
#include "import/devices/VolumeEjector.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace quorvel {

namespace fs = std::filesystem;

// One run of importSelected; lives on the main thread (the pool's work gets copies).
struct ImportSession::Run {
    struct Success {
        std::size_t index = 0;
        CatalogPhoto photo;
        std::optional<std::vector<std::uint8_t>> thumbnail;
    };

    std::vector<ImportCandidate> chosen;
    Catalog::WeakRef catalog;
    Uuid batch;
    LookRecipe baseRecipe;
    bool managed = true;
    std::size_t workers = 1;
    ImportCompletion done;

    std::size_t next = 0;  // the first candidate not started
    std::size_t running = 0;
    bool stopped = false;  // the group was cancelled
    std::map<std::size_t, std::stop_source> stops;  // of the running children
    std::vector<Success> successes;
};

struct ImportSession::ChildOutcome {
    enum class Kind { success, failure, cancelled };
    Kind kind = Kind::cancelled;
    CatalogPhoto photo;
    std::optional<std::vector<std::uint8_t>> thumbnail;
    std::string failure;  // the reason, after "name: "

    static ChildOutcome failed(std::string reason) {
        ChildOutcome o;
        o.kind = Kind::failure;
        o.failure = std::move(reason);
        return o;
    }
};

namespace {

using Metadata = PhotoMetadata::ReadWithThumbnail;

// A camera item's name as a single path component: what follows the last "/" (trailing
// ones dropped).
std::string lastComponent(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return std::string(name);
}

// Control characters and DEL become "_", as the catalog cleans names of originals, so the
// numbered names below agree with the names it hands out.
std::string cleanedName(std::string_view name) {
    std::string out = lastComponent(name);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The photo of one imported file. The size is the final file's, else the candidate's.
CatalogPhoto makeRecord(const ImportCandidate& candidate, const fs::path& finalFile, bool managed,
                        const Metadata& meta, const Uuid& batch, const LookRecipe& baseRecipe) {
    CatalogPhoto photo;
    photo.id = Uuid::random();
    photo.path = finalFile.string();
    photo.isManaged = managed;
    photo.filename = candidate.name;
    struct stat st {};
    photo.fileSize = ::stat(finalFile.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : candidate.size;
    std::string ext = finalFile.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    const bool raw = candidate.isRAW || PhotoMetadata::rawExtensions().contains(asciiLower(ext));
    photo.format = raw ? CaptureFormat::bayerRAW : CaptureFormat::processed;
    photo.importedAt = Date::now();
    photo.importBatch = batch;
    photo.captureDate = meta.captureDate ? meta.captureDate : candidate.date;
    photo.pixelWidth = meta.pixelWidth;
    photo.pixelHeight = meta.pixelHeight;
    photo.info = meta.info;
    photo.recipe = baseRecipe;
    return photo;
}

bool unreadable(const Metadata& meta) { return meta.pixelWidth < 1 || meta.pixelHeight < 1; }

std::string unreadableText(const std::string& name) {
    return ImportSession::ImportFailure::unreadable(name).description();
}

}  // namespace

ImportSession::~ImportSession() {
    // A run still going stops starting work; its pending results find no session.
    if (run_)
        for (auto& entry : run_->stops) entry.second.request_stop();
}

void ImportSession::setIsImporting(bool value) {
    isImporting_ = value;
    announce(ImportSessionProperty::isImporting);
}
void ImportSession::setDone(int value) {
    done_ = value;
    announce(ImportSessionProperty::done);
}
void ImportSession::setTotal(int value) {
    total_ = value;
    announce(ImportSessionProperty::total);
}
void ImportSession::setCurrent(std::string value) {
    current_ = std::move(value);
    announce(ImportSessionProperty::current);
}
void ImportSession::setFailures(std::vector<std::string> value) {
    failures_ = std::move(value);
    announce(ImportSessionProperty::failures);
}

void ImportSession::importSelected(Catalog& catalog, std::vector<UserPreset> userPresets, ImportCompletion done) {
    QUORVEL_CHECK(onMainThread());
    auto run = std::make_shared<Run>();
    // A second call while a run is going would share its reservations and counters: it
    // imports nothing.
    if (!isImporting_)
        for (const ImportCandidate& c : candidates_)
            if (c.include) run->chosen.push_back(c);
    run->done = std::move(done);
    if (run->chosen.empty()) {
        if (run->done) services_.executor->post([weak = WeakRef(self_), run] {
            if (weak.lock()) run->done({});
        });
        return;
    }

    setIsImporting(true);
    cancelled_ = false;
    setTotal(static_cast<int>(run->chosen.size()));
    setDone(0);
    setFailures({});
    reservedImportPaths_.clear();

    run->catalog = catalog.weakSelf();
    run->batch = Uuid::random();
    run->baseRecipe = look_.baseRecipe(userPresets);
    const ImportSource::Kind kind = source_.kind();
    run->managed = copyIntoLibrary_ || kind != ImportSource::Kind::files;
    run->workers = kind == ImportSource::Kind::camera ? 1 : std::min<std::size_t>(run->chosen.size(), 4);
    run_ = run;

    for (std::size_t slot = 0; slot < run->workers; ++slot) {
        if (cancelled_ || run->next >= run->chosen.size()) break;
        startChild(run);
    }
}

std::filesystem::path ImportSession::reserveDestination(const std::string& name, std::optional<Date> date,
                                                        Catalog& catalog) {
    const fs::path base = catalog.originalDestination(name, date);
    fs::path result = base;
    if (reservedImportPaths_.contains(base.string())) {
        const std::string cleaned = cleanedName(name);
        for (int n = 2;; ++n) {
            result = base.parent_path() / numberedName(cleaned, n);
            std::error_code ec;
            if (!reservedImportPaths_.contains(result.string()) && !fs::exists(fs::symlink_status(result, ec))) break;
        }
    }
    reservedImportPaths_.insert(result.string());
    return result;
}

void ImportSession::startChild(const std::shared_ptr<Run>& run) {
    const std::size_t index = run->next++;
    const ImportCandidate& candidate = run->chosen[index];
    setCurrent(candidate.name);
    ++run->running;
    std::stop_source& stop = run->stops[index];
    const std::stop_token token = stop.get_token();
    MainExecutor* executor = services_.executor;
    const WeakRef weak(self_);

    // Hands an outcome back to the driving loop.
    auto finish = [executor, weak, run, index](ChildOutcome outcome) {
        executor->post([weak, run, index, outcome = std::move(outcome)]() mutable {
            if (auto self = weak.lock()) (*self)->childFinished(run, index, std::move(outcome));
        });
    };

    if (candidate.cameraFile) {
        const std::string component = lastComponent(candidate.name);
        auto library = run->catalog.lock();
        if (component.empty() || component == "." || component == ".." || !library) {
            finish(ChildOutcome::failed(unreadableText(candidate.name)));
            return;
        }
        const fs::path destination = reserveDestination(component, candidate.date, **library);
        candidate.cameraFile->download(
            destination.parent_path(), destination.filename().string(),
            [pool = services_.taskPool, read = services_.readMetadata, token, finish, candidate,
             batch = run->batch, recipe = run->baseRecipe](CameraDownloadResult result) {
                if (!result.path) {
                    finish(ChildOutcome::failed(ImportFailure::downloadFailed(result.error).description()));
                    return;
                }
                pool->submit(TaskPriority::userInitiated, [read, token, finish, candidate, batch, recipe,
                                                           file = *result.path]() {
                    // A downloaded file that is cancelled or unreadable stays, unrecorded.
                    if (token.stop_requested()) return finish({});
                    ChildOutcome outcome;
                    try {
                        Metadata meta = read(file, 512);
                        if (unreadable(meta)) return finish(ChildOutcome::failed(unreadableText(candidate.name)));
                        outcome.kind = ChildOutcome::Kind::success;
                        outcome.photo = makeRecord(candidate, file, true, meta, batch, recipe);
                        outcome.thumbnail = std::move(meta.thumbnail);
                    } catch (const std::exception& e) {
                        outcome = ChildOutcome::failed(e.what());
                    }
                    finish(std::move(outcome));
                });
            });
        return;
    }

    if (!candidate.url) {
        finish(ChildOutcome::failed(unreadableText(candidate.name)));
        return;
    }
    services_.taskPool->submit(
        TaskPriority::userInitiated,
        [executor, weak, run, index, token, finish, read = services_.readMetadata, file = *candidate.url,
         managed = run->managed, candidate, batch = run->batch, recipe = run->baseRecipe]() {
            if (token.stop_requested()) return finish({});
            Metadata meta;
            try {
                meta = read(file, 512);
            } catch (const std::exception& e) {
                return finish(ChildOutcome::failed(e.what()));
            }
            if (unreadable(meta)) return finish(ChildOutcome::failed(unreadableText(candidate.name)));
            if (!managed) {
                // Referenced where it lies: nothing is written.
                ChildOutcome outcome;
                outcome.kind = ChildOutcome::Kind::success;
                outcome.photo = makeRecord(candidate, file, false, meta, batch, recipe);
                outcome.thumbnail = std::move(meta.thumbnail);
                return finish(std::move(outcome));
            }
            executor->post([weak, run, index, meta = std::move(meta)]() mutable {
                if (auto self = weak.lock()) (*self)->childMetadataRead(run, index, std::move(meta));
            });
        });
}

void ImportSession::childMetadataRead(const std::shared_ptr<Run>& run, std::size_t index, Metadata meta) {
    const ImportCandidate& candidate = run->chosen[index];
    const std::stop_token token = run->stops[index].get_token();
    MainExecutor* executor = services_.executor;
    const WeakRef weak(self_);
    auto library = run->catalog.lock();
    if (!library) return childFinished(run, index, {});
    const std::optional<Date> captureDate = meta.captureDate ? meta.captureDate : candidate.date;
    const fs::path destination = reserveDestination(candidate.name, captureDate, **library);
    if (token.stop_requested()) return childFinished(run, index, {});
    auto copy = services_.copyFile;
    services_.taskPool->submit(TaskPriority::userInitiated, [executor, weak, run, index, copy, destination, candidate,
                                                             meta = std::move(meta), batch = run->batch,
                                                             recipe = run->baseRecipe]() mutable {
        // Once begun, a copy runs to its end and, when it succeeds, gets its record.
        ChildOutcome outcome;
        FileResult<fs::path> landed = copy(*candidate.url, destination.parent_path(), destination.filename().string());
        if (landed) {
            outcome.kind = ChildOutcome::Kind::success;
            outcome.photo = makeRecord(candidate, *landed, true, meta, batch, recipe);
            outcome.thumbnail = std::move(meta.thumbnail);
        } else {
            outcome = ChildOutcome::failed(landed.error().message());
        }
        executor->post([weak, run, index, outcome = std::move(outcome)]() mutable {
            if (auto self = weak.lock()) (*self)->childFinished(run, index, std::move(outcome));
        });
    });
}

void ImportSession::childFinished(const std::shared_ptr<Run>& run, std::size_t index, ChildOutcome outcome) {
    --run->running;
    run->stops.erase(index);
    const ImportCandidate& candidate = run->chosen[index];
    switch (outcome.kind) {
    case ChildOutcome::Kind::cancelled:
        break;
    case ChildOutcome::Kind::failure: {
        std::vector<std::string> list = failures_;
        list.push_back(candidate.name + ": " + outcome.failure);
        setFailures(std::move(list));
        break;
    }
    case ChildOutcome::Kind::success:
        run->successes.push_back({index, std::move(outcome.photo), std::move(outcome.thumbnail)});
        break;
    }
    setDone(done_ + 1);
    if (cancelled_) {
        run->stopped = true;
        for (auto& [i, stop] : run->stops) stop.request_stop();
    } else if (!run->stopped && run->next < run->chosen.size()) {
        startChild(run);
    }
    if (run->running == 0) finishImport(run);
}

void ImportSession::finishImport(const std::shared_ptr<Run>& run) {
    std::sort(run->successes.begin(), run->successes.end(),
              [](const Run::Success& a, const Run::Success& b) { return a.index < b.index; });
    std::vector<CatalogPhoto> photos;
    std::map<Uuid, std::string> thumbnails;
    for (Run::Success& s : run->successes) {
        if (s.thumbnail) thumbnails.emplace(s.photo.id, std::string(s.thumbnail->begin(), s.thumbnail->end()));
        photos.push_back(std::move(s.photo));
    }
    std::vector<Uuid> ids;
    if (auto library = run->catalog.lock()) {
        Catalog& catalog = **library;
        const std::vector<Uuid> refused = catalog.addPhotos(photos, run->batch, true);
        // A photo the library refused to take is not reported as imported.
        std::vector<std::string> list = failures_;
        for (const CatalogPhoto& photo : photos) {
            if (std::find(refused.begin(), refused.end(), photo.id) == refused.end()) {
                ids.push_back(photo.id);
            } else {
                thumbnails.erase(photo.id);
                list.push_back(photo.filename + ": " + photo.filename + " couldn't be added to the library.");
            }
        }
        if (!refused.empty()) setFailures(std::move(list));
        if (!thumbnails.empty()) catalog.writeThumbnails(thumbnails);
    }
    setIsImporting(false);
    setCurrent({});

    const bool eject = ejectWhenDone_ && source_.kind() == ImportSource::Kind::card && failures_.empty() &&
                       services_.ejector;
    if (!eject) return endImport(run, std::move(ids));
    // Off the main thread, awaited: the card goes before the run reports its end.
    services_.taskPool->submit(TaskPriority::userInitiated,
                               [ejector = services_.ejector, url = source_.cardVolume().url,
                                executor = services_.executor, weak = WeakRef(self_), run, ids = std::move(ids)]() mutable {
                                   ejector->eject(url);  // a failure leaves the card listed while mounted
                                   executor->post([weak, run, ids = std::move(ids)]() mutable {
                                       if (auto self = weak.lock()) (*self)->endImport(run, std::move(ids));
                                   });
                               });
}

void ImportSession::endImport(const std::shared_ptr<Run>& run, std::vector<Uuid> ids) {
    reservedImportPaths_.clear();
    if (run_ == run) run_.reset();
    if (run->done) run->done(std::move(ids));
}

}  // namespace quorvel
