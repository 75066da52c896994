#pragma once
// What the info panel's "Keywords", "Versions" and develop block show for the active photo:
// the develop title for the target count, the summary of all eleven settings groups, whether
// "Paste" and "Sync…" can be clicked, the snapshot count and the next snapshot's name. Pure
// over the photo, the target count and whether settings were copied.
#include <QString>
#include <QStringList>

#include "catalog/CatalogPhoto.hpp"

namespace quorvel {

struct DevelopSectionLogic {
    DevelopSectionLogic(const CatalogPhoto& photo, int targetCount, bool hasClipboard);

    QStringList keywords;   // the active photo's, in its order
    QString title;          // "Develop", or "Develop 4 Photos" from two targets
    QString summary;        // settingsSummary over every group
    bool pasteEnabled = false;
    bool syncEnabled = false;
    QString snapshotCount;  // "0 snapshots", "1 snapshot", "2 snapshots"
    QString nextSnapshotName;  // "Snapshot " and the count + 1
};

}  // namespace quorvel
