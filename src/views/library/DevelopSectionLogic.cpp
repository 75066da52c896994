/*
 * Fills the info panel's develop texts and button states once, in the constructor, from a photo,
 * the target count and whether settings were copied.
 */
#include "views/library/DevelopSectionLogic.hpp"

#include "model/SyncGroup.hpp"

namespace quorvel {

DevelopSectionLogic::DevelopSectionLogic(const CatalogPhoto& photo, int targetCount, bool hasClipboard) {
    for (const std::string& keyword : photo.keywords) keywords.push_back(QString::fromStdString(keyword));
    title = targetCount < 2 ? QStringLiteral("Develop")
                            : QStringLiteral("Develop ") + QString::number(targetCount) + QStringLiteral(" Photos");
    // The summary takes a set of groups, so the full list is copied into one to leave none out.
    const SyncGroupSet all(kAllSyncGroups.begin(), kAllSyncGroups.end());
    summary = QString::fromStdString(settingsSummary(photo.recipe, all));
    pasteEnabled = hasClipboard;
    syncEnabled = targetCount >= 2;
    const auto count = static_cast<long long>(photo.snapshots.size());
    snapshotCount = QString::number(count) + (count == 1 ? QStringLiteral(" snapshot") : QStringLiteral(" snapshots"));
    // Numbered from the count alone, without looking at existing names: two snapshots give
    // "Snapshot 3".
    nextSnapshotName = QStringLiteral("Snapshot ") + QString::number(count + 1);
}

}  // namespace quorvel
