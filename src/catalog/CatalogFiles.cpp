// The library folder's own files: where managed originals go, thumbnail JPEGs and their
// versions, relinking photos to moved originals, and the background check for missing ones.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"

namespace quorvel {

namespace fs = std::filesystem;

// The running missing-originals check. Dropping it cancels the check and closes its way back
// to the main executor, so a catalog that goes away leaves no scan behind that could post to
// an executor gone with it.
struct MissingFilesTask {
    TaskHandle<void> handle;
    std::shared_ptr<ExecutorMailbox> mailbox;
    void cancel() const { handle.cancel(); }
    ~MissingFilesTask() {
        cancel();
        if (mailbox) mailbox->close();
    }
};

namespace {

// Anything at the path, a file, a folder or even a dangling link, takes the name.
bool itemExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Whether something the file system can reach is at the path (links followed).
bool reachable(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// An absolute path with "." and ".." resolved and no trailing separator.
fs::path standardized(const fs::path& path) {
    std::error_code ec;
    fs::path result = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) result = path;
    result = result.lexically_normal();
    if (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
    return result;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::int64_t> readableFileSize(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

// A file name from outside (a camera, the phone, an import list) reduced to one harmless path
// component, so an original can never be written outside its day folder.
std::string safeFileName(std::string_view name) {
    std::string last = lastComponent(name);
    for (char& c : last) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    if (last.empty() || last == "." || last == "..") last = "Untitled";
    return last;
}

std::string formatted(const char* format, int a, int b = 0, int c = 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void scanMissingOriginals(const std::vector<std::pair<Uuid, std::string>>& entries, Catalog::WeakRef catalog,
                          ExecutorMailbox& mailbox, const std::function<void()>& willReport,
                          const std::stop_token& token) {
    std::unordered_set<Uuid> missing;
    for (const auto& [id, path] : entries) {
        if (token.stop_requested()) return;
        if (!reachable(path)) missing.insert(id);
    }
    if (token.stop_requested()) return;
    if (willReport) willReport();
    mailbox.post([catalog = std::move(catalog), token, missing = std::move(missing)]() mutable {
        // A newer check cancels this one on the main executor; its result, even when already
        // on its way, must not land after the newer one started.
        if (token.stop_requested()) return;
        if (auto self = catalog.lock()) (*self)->missingCheckEnded(std::move(missing));
    });
}

}  // namespace

fs::path Catalog::originalDestination(const std::string& fileName, std::optional<Date> captureDate) {
    QUORVEL_CHECK(onMainExecutor());
    Date date = currentTime();
    if (captureDate && std::isfinite(captureDate->secondsSinceReferenceDate)) date = *captureDate;
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) {
        const auto now = static_cast<std::time_t>(std::floor(currentTime().secondsSince1970()));
        ::localtime_r(&now, &local);
    }
    const int year = local.tm_year + 1900;
    const fs::path dayFolder = libraryURL_ / "Originals" / formatted("%04d", year) /
                               formatted("%04d-%02d-%02d", year, local.tm_mon + 1, local.tm_mday);
    std::error_code ignored;  // the caller's copy fails and reports
    fs::create_directories(dayFolder, ignored);

    const std::string name = safeFileName(fileName);
    fs::path candidate = dayFolder / name;
    for (int n = 2; itemExists(candidate); ++n) candidate = dayFolder / numberedName(name, n);
    return candidate;
}

std::vector<Catalog::ThumbnailWrite> Catalog::thumbnailWrites(const std::map<Uuid, std::string>& thumbnails) const {
    std::vector<ThumbnailWrite> entries;
    entries.reserve(thumbnails.size());
    for (const auto& [id, data] : thumbnails)
        entries.push_back({id, data, libraryURL_ / "Thumbnails" / (id.text() + ".jpg")});
    return entries;
}

void Catalog::writeThumbnails(const std::map<Uuid, std::string>& thumbnails) {
    QUORVEL_CHECK(onMainExecutor());
    // A photo removed while its thumbnail was being made would get its file back.
    std::map<Uuid, std::string> held;
    for (const auto& [id, data] : thumbnails)
        if (index_.contains(id)) held.emplace(id, data);
    if (held.empty()) return;
    saveQueue_->async([entries = thumbnailWrites(held), weak = weakSelf(), executor = services_.executor] {
        writeThumbnailFiles(entries, weak, *executor);
    });
}

void Catalog::writeThumbnailFiles(const std::vector<ThumbnailWrite>& entries, WeakRef catalog, MainExecutor& executor) {
    std::vector<Uuid> written;
    for (const ThumbnailWrite& entry : entries)
        if (!writeFileAtomically(entry.url, entry.data)) written.push_back(entry.id);
    if (written.empty()) return;
    executor.post([catalog = std::move(catalog), written = std::move(written)] {
        if (auto self = catalog.lock()) (*self)->bumpThumbnailVersions(written);
    });
}

void Catalog::bumpThumbnailVersions(const std::vector<Uuid>& ids) {
    QUORVEL_CHECK(onMainExecutor());
    if (ids.empty()) return;
    std::unordered_map<Uuid, int> versions = thumbnailVersions_;
    for (const Uuid& id : ids) ++versions[id];
    setThumbnailVersions(std::move(versions));
}

int Catalog::thumbnailVersion(const Uuid& id) const {
    const auto entry = thumbnailVersions_.find(id);
    return entry == thumbnailVersions_.end() ? 0 : entry->second;
}

void Catalog::copyThumbnailFile(const fs::path& source, const fs::path& destination, WeakRef catalog,
                                MainExecutor& executor, const Uuid& photoID) {
    FileResult<std::string> bytes = readFile(source);
    if (!bytes) return;
    if (writeFileAtomically(destination, *bytes)) return;
    executor.post([catalog = std::move(catalog), photoID] {
        if (auto self = catalog.lock()) (*self)->bumpThumbnailVersions({photoID});
    });
}

void Catalog::relinkPhoto(const Uuid& photoID, const fs::path& file) {
    QUORVEL_CHECK(onMainExecutor());
    if (!index_.contains(photoID)) return;
    const fs::path location = standardized(file);
    const std::string path = location.string();
    const std::string managedPrefix = standardized(libraryURL_ / "Originals").string() + "/";
    const bool managed = startsWith(path, managedPrefix);
    const std::optional<std::int64_t> size = readableFileSize(location);

    updatePhoto(photoID, [&](CatalogPhoto& photo) {
        photo.path = path;
        photo.filename = location.filename().string();
        photo.isManaged = managed;
        if (size) photo.fileSize = *size;
    });

    // The link changes either way; with nothing there the photo stays missing, and so does a
    // photo whose new location could not be stored.
    if (photos_[index_.at(photoID)].path != path) return;
    if (reachable(location) && missingIDs_.contains(photoID)) {
        std::unordered_set<Uuid> missing = missingIDs_;
        missing.erase(photoID);
        setMissingIDs(std::move(missing));
    }
}

int Catalog::relinkMissingPhotos(const std::string& oldFolderPath, const fs::path& newFolder) {
    QUORVEL_CHECK(onMainExecutor());
    const fs::path oldFolder = standardized(fs::path(oldFolderPath));
    std::string oldPrefix = oldFolder.string();
    if (oldPrefix.empty() || oldPrefix.back() != '/') oldPrefix += '/';
    const fs::path newBase = standardized(newFolder);

    std::unordered_map<Uuid, fs::path> matches;
    for (const CatalogPhoto& photo : photos_) {
        const fs::path photoPath = standardized(fs::path(photo.path));
        const std::string photoText = photoPath.string();
        // The stored name is used as one component only, so a match stays inside the new folder.
        const std::string name = fs::path(photo.filename).filename().string();
        fs::path candidate;
        if (photoPath.parent_path() == oldFolder) {
            if (name.empty() || name == "." || name == "..") continue;
            candidate = newBase / name;
        } else if (startsWith(photoText, oldPrefix)) {
            candidate = newBase / photoText.substr(oldPrefix.size());
            if (!reachable(candidate)) {
                if (name.empty() || name == "." || name == "..") continue;
                candidate = newBase / name;
            }
        } else {
            continue;
        }
        if (reachable(candidate)) matches.emplace(photo.id, standardized(candidate));
    }
    if (matches.empty()) return 0;

    const std::string managedPrefix = standardized(libraryURL_ / "Originals").string() + "/";
    std::unordered_map<Uuid, std::optional<std::int64_t>> sizes;
    std::unordered_set<Uuid> ids;
    for (const auto& [id, location] : matches) {
        sizes.emplace(id, readableFileSize(location));
        ids.insert(id);
    }
    updatePhotos(ids, [&](CatalogPhoto& photo) {
        const auto match = matches.find(photo.id);
        if (match == matches.end()) return;
        photo.path = match->second.string();
        photo.filename = match->second.filename().string();
        photo.isManaged = startsWith(photo.path, managedPrefix);
        if (const auto& size = sizes.at(photo.id)) photo.fileSize = *size;
    });

    // A location the catalog refused (not UTF-8) left its photo as it was: neither counted nor
    // cleared, so the photo still shows as missing.
    int relinked = 0;
    std::unordered_set<Uuid> missing = missingIDs_;
    bool changed = false;
    for (const auto& [id, location] : matches) {
        if (photos_[index_.at(id)].path != location.string()) continue;
        ++relinked;
        changed |= missing.erase(id) > 0;
    }
    if (changed) setMissingIDs(std::move(missing));
    return relinked;
}

void Catalog::checkMissingOriginals() {
    QUORVEL_CHECK(onMainExecutor());
    if (missingFilesTask_) missingFilesTask_->cancel();

    std::vector<std::pair<Uuid, std::string>> entries;
    entries.reserve(photos_.size());
    for (const CatalogPhoto& photo : photos_) entries.emplace_back(photo.id, photo.path);

    TaskPool& pool = services_.taskPool ? *services_.taskPool : TaskPool::shared();
    auto task = std::make_shared<MissingFilesTask>();
    task->mailbox = std::make_shared<ExecutorMailbox>(*services_.executor);
    task->handle = pool.submit(TaskPriority::utility, [entries = std::move(entries), weak = weakSelf(),
                                                       mailbox = task->mailbox, willReport = missingCheckWillReport_](
                                                          std::stop_token token) {
        scanMissingOriginals(entries, weak, *mailbox, willReport, token);
    });
    missingFilesTask_ = std::move(task);
    if (!missingCheckRunning_) {
        missingCheckRunning_ = true;
        announce(CatalogProperty::missingCheckRunning);
    }
}

void Catalog::missingCheckEnded(std::unordered_set<Uuid> ids) {
    QUORVEL_CHECK(onMainExecutor());
    publishMissingIDs(std::move(ids));
    if (missingCheckRunning_) {
        missingCheckRunning_ = false;
        announce(CatalogProperty::missingCheckRunning);
    }
}

void Catalog::publishMissingIDs(std::unordered_set<Uuid> ids) {
    QUORVEL_CHECK(onMainExecutor());
    if (ids == missingIDs_) return;
    setMissingIDs(std::move(ids));
}

}  // namespace quorvel
