/*
 * Reads one folder into a sorted list and serves it as a flat model. Every way of moving (typed
 * path, row, parent, refresh) ends in open(), which reads into a local list and replaces the shown
 * state only after a complete read. A failed read therefore changes nothing but the error, and a
 * successful one clears it.
 */
#include "views/shell/FolderListing.hpp"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/files/XdgFolders.hpp"
#include "platform/text/NaturalOrder.hpp"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

QString cannotOpen(const fs::path& folder) {
    // A path without a last component, such as "/", is named in full.
    const fs::path name = folder.has_filename() ? folder.filename() : folder;
    return QStringLiteral("The folder \u201C%1\u201D can't be opened.").arg(QFile::decodeName(name.string().c_str()));
}

fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root folder.
    return home && *home ? fs::path(home) : fs::path("/");
}

// The entries of one folder, or an error when it cannot be read.
std::error_code readFolder(const fs::path& folder, const std::vector<std::string>& extensions,
                           std::vector<PanelEntry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return ec;
    std::vector<PanelEntry> folders, files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return ec;
        const fs::path& path = it->path();
        if (path.filename().string().starts_with('.')) continue;
        std::error_code typeError;
        // Follows a link to see what it names; a link to nothing (or to itself) is left out.
        const fs::file_status status = fs::status(path, typeError);
        if (typeError) continue;
        if (fs::is_directory(status))
            folders.push_back({path, true});
        else if (hasAllowedExtension(path, extensions))
            files.push_back({path, false});
    }
    // A failed increment makes the iterator equal to the end, so the loop just stops; this check
    // tells that from a complete read.
    if (ec) return ec;
    const auto byName = [](const PanelEntry& a, const PanelEntry& b) {
        return naturalLess(a.path.filename().string(), b.path.filename().string());
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    entries = std::move(folders);
    return {};
}

}  // namespace

FolderListing::FolderListing(std::vector<std::string> allowedExtensions, QObject* parent)
    : QAbstractListModel(parent), allowedExtensions_(std::move(allowedExtensions)) {}

bool FolderListing::open(const fs::path& folder) {
    // The argument may refer to folder_ or to a path inside entries_, so it is copied before those
    // are replaced below.
    const fs::path target = folder.lexically_normal();
    std::vector<PanelEntry> entries;
    if (readFolder(target, allowedExtensions_, entries)) {
        setError(cannotOpen(target));
        return false;
    }
    beginResetModel();
    // Reopening the same folder resets the rows but doesn't announce a folder change. The signal
    // waits until after the reset, so its listeners see the new rows.
    const bool moved = target != folder_;
    folder_ = target;
    entries_ = std::move(entries);
    endResetModel();
    setError({});
    if (moved) emit folderChanged();
    return true;
}

void FolderListing::refresh() {
    if (folder_.empty() || open(folder_)) return;
    // Built before the climb, because a successful open() overwrites folder_.
    const QString gone = cannotOpen(folder_);
    for (fs::path up = folder_.parent_path(); !up.empty(); up = up.parent_path()) {
        if (open(up)) break;
        // The parent of "/" is "/" again, so without this stop an unreadable root would loop
        // forever.
        if (up == up.root_path()) break;
    }
    // Set last, since the open() that succeeded has just cleared the error.
    setError(gone);
}

bool FolderListing::openPath(const QString& text) {
    std::string path = QFile::encodeName(text.trimmed()).toStdString();
    if (path.empty()) return false;
    // "~/Photos" drops two characters and joins "Photos" to the home folder. For "~" alone the
    // minimum gives 1, since substr(2) on a one-character string would throw.
    if (path == "~" || path.starts_with("~/")) path = (homeFolder() / path.substr(std::min<std::size_t>(path.size(), 2))).string();
    fs::path target(path);
    // A relative path starts from the shown folder, not from the process's working directory.
    if (target.is_relative()) target = folder_ / target;
    return open(target);
}

bool FolderListing::openRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= entries_.size() || !entries_[static_cast<std::size_t>(row)].isFolder)
        return false;
    return open(entries_[static_cast<std::size_t>(row)].path);
}

// At "/" there is no relative part, so this returns false without reading anything.
bool FolderListing::openParent() { return folder_.has_relative_path() && open(folder_.parent_path()); }

QString FolderListing::folderText() const { return QFile::decodeName(folder_.string().c_str()); }

std::vector<PanelPlace> FolderListing::places() {
    return {{"Home", homeFolder()}, {"Pictures", XdgFolders::pictures()}, {"Computer", fs::path("/")}};
}

int FolderListing::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant FolderListing::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= entries_.size()) return {};
    const PanelEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return QFile::decodeName(entry.path.filename().string().c_str());
    case IsFolderRole: return entry.isFolder;
    default: return {};
    }
}

QHash<int, QByteArray> FolderListing::roleNames() const { return {{NameRole, "name"}, {IsFolderRole, "isFolder"}}; }

void FolderListing::setError(QString error) {
    // Setting the same error again sends no signal.
    if (error == error_) return;
    error_ = std::move(error);
    emit errorChanged();
}

}  // namespace quorvel
