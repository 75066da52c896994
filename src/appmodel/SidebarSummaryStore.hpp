#pragma once
// The figures of the library's sidebar, derived from the catalog: a count per source, the
// unmanaged folders, one roll per import batch, four headline counts and the photo to resume
// editing with. Each observed property notifies after the value is stored, and only when it
// really changed. Main thread only.
#include <QObject>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "appmodel/LibrarySource.hpp"
#include "appmodel/Roll.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class Catalog;

using SourceCounts = std::unordered_map<LibrarySource, int>;
using RollList = std::vector<Roll>;
using FolderList = std::vector<std::string>;
using OptionalPhotoID = std::optional<Uuid>;

class SidebarSummaryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(SourceCounts counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(FolderList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(RollList rolls READ rolls NOTIFY rollsChanged)
    Q_PROPERTY(int toCullCount READ toCullCount NOTIFY toCullCountChanged)
    Q_PROPERTY(int picksUneditedCount READ picksUneditedCount NOTIFY picksUneditedCountChanged)
    Q_PROPERTY(int editedCount READ editedCount NOTIFY editedCountChanged)
    Q_PROPERTY(int fiveStarCount READ fiveStarCount NOTIFY fiveStarCountChanged)
    Q_PROPERTY(OptionalPhotoID resumePhotoID READ resumePhotoID NOTIFY resumePhotoIDChanged)

public:
    explicit SidebarSummaryStore(QObject* parent = nullptr);

    const SourceCounts& counts() const { return counts_; }
    const FolderList& folders() const { return folders_; }
    const RollList& rolls() const { return rolls_; }
    int toCullCount() const { return toCullCount_; }
    int picksUneditedCount() const { return picksUneditedCount_; }
    int editedCount() const { return editedCount_; }
    int fiveStarCount() const { return fiveStarCount_; }
    const OptionalPhotoID& resumePhotoID() const { return resumePhotoID_; }
    // Bookkeeping of the incremental update; not observed.
    const std::unordered_set<Uuid>& editedIDs() const { return editedIDs_; }
    const std::unordered_set<Uuid>& pickIDs() const { return pickIDs_; }

    // Recomputes everything from the catalog's photos, collections, smart collections and
    // last import.
    void rebuild(const Catalog& catalog);
    // Follows a recipe change of these photos: the edited figures, the affected rolls'
    // edited counts and the resume photo. Ids the catalog does not hold are skipped.
    void applyRecipeChanges(const std::unordered_set<Uuid>& ids, const Catalog& catalog);

    // The roll title of a batch no collection holds whole: "3 Mar 2025" (British English,
    // medium date, current time zone).
    static std::string rollDateText(Date date);

signals:
    void countsChanged();
    void foldersChanged();
    void rollsChanged();
    void toCullCountChanged();
    void picksUneditedCountChanged();
    void editedCountChanged();
    void fiveStarCountChanged();
    void resumePhotoIDChanged();

private:
    SourceCounts counts_;
    FolderList folders_;
    RollList rolls_;
    int toCullCount_ = 0;
    int picksUneditedCount_ = 0;
    int editedCount_ = 0;
    int fiveStarCount_ = 0;
    OptionalPhotoID resumePhotoID_;
    std::unordered_set<Uuid> editedIDs_;
    std::unordered_set<Uuid> pickIDs_;
};

}  // namespace quorvel
