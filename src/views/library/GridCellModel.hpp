#pragma once
// The grid cells' roles over the visible photos: what GridCellLogic decides for each row,
// plus the record fields the cell binds (file name, rating, flag, colour label). A row's
// record is read through the catalog's index, without a copy, and its decisions are kept
// until the row's version or its missing state changes; so a rating change re-reads one row
// and never resets the model. A change of the missing originals updates exactly the rows
// whose missing state flipped.
//
// Main thread only; must not outlive the model or the source list.
#include <QIdentityProxyModel>
#include <QStringList>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class AppModel;
class VisiblePhotosModel;

class GridCellModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    enum Role {
        AspectRole = Qt::UserRole + 100,
        BadgesRole,     // "pick", "reject", "missing", in drawing order
        WarningsRole,   // "Blink", "Blur"
        ChipSliderRole,
        ChipRAWRole,
        OutlineRole,    // 0: none
        OpacityRole,
        LookNameRole,
        CopyNameRole,   // empty: none
        FilenameRole,
        RatingRole,
        FlagRole,       // "none", "pick", "reject"
        ColorLabelRole, // 0 none, 1 red ... 5 purple
        MissingRole,
        KnownRole,      // false once the catalog no longer holds the photo
        MarksRole,      // any badge, edit chip or warning: the cell loads its marks only then
    };

    GridCellModel(AppModel& model, VisiblePhotosModel& source, QObject* parent = nullptr);
    ~GridCellModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // How many times a row's record was read from the catalog; for tests.
    std::uint64_t recordReads() const { return reads_; }

private:
    struct Cached {
        std::uint64_t version = 0;
        bool missing = false;
        bool known = false;
        bool marks = false;
        double aspect = 4.0 / 3.0;
        QStringList badges;
        QStringList warnings;
        bool chipSlider = false;
        bool chipRAW = false;
        double opacity = 1;
        QString lookName;
        QString copyName;
        QString filename;
        int rating = 0;
        QString flag;
        int colorLabel = 0;
    };

    const Cached& cached(int row) const;
    void missingChanged();
    static QList<int> cellRoles();

    AppModel& model_;
    VisiblePhotosModel& source_;
    mutable std::unordered_map<Uuid, Cached> cache_;
    mutable std::uint64_t reads_ = 0;
    std::unordered_set<Uuid> missing_;
    std::vector<Connection> connections_;
};

}  // namespace quorvel
