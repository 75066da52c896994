/*
 * Adds the grid cell's display roles to the visible-photos model, row for row. data() passes the
 * source's roles through, reads the outline live from the selection roles, and takes the rest from
 * a cache keyed by photo id. A cache entry counts as current while the photo's version and missing
 * state match, so most signals need not touch the cache; a model reset empties it. The model's own
 * copy of the missing ids lets a change be announced for just the photos that flipped.
 */
#include "views/library/GridCellModel.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/GridCellLogic.hpp"

namespace quorvel {

namespace {

// The names are what the roles hand to the view, so renaming one here means changing the code that
// compares it there.
QString flagName(PhotoFlag flag) {
    switch (flag) {
        case PhotoFlag::pick: return QStringLiteral("pick");
        case PhotoFlag::reject: return QStringLiteral("reject");
        case PhotoFlag::none: break;
    }
    return QStringLiteral("none");
}

QString badgeName(GridCellBadge badge) {
    switch (badge) {
        case GridCellBadge::pick: return QStringLiteral("pick");
        case GridCellBadge::reject: return QStringLiteral("reject");
        case GridCellBadge::missingOriginal: break;
    }
    return QStringLiteral("missing");
}

}  // namespace

GridCellModel::GridCellModel(AppModel& model, VisiblePhotosModel& source, QObject* parent)
    : QIdentityProxyModel(parent), model_(model), source_(source), missing_(model.catalog().missingIDs()) {
    // The base class forwards the source's own dataChanged; the connection below sends a second
    // one for the roles that exist only in this model.
    setSourceModel(&source);
    // A changed version or selection reaches the cell's own roles too.
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                QList<int> mine;
                // An empty role list means, by Qt's convention, that all roles may have changed,
                // so it counts as both a version and a selection change.
                if (roles.isEmpty() || roles.contains(VisiblePhotosModel::VersionRole)) mine = cellRoles();
                if (roles.isEmpty() || roles.contains(VisiblePhotosModel::SelectedRole) ||
                    roles.contains(VisiblePhotosModel::ActiveRole))
                    mine.append(OutlineRole);
                if (!mine.isEmpty()) emit dataChanged(mapFromSource(from), mapFromSource(to), mine);
            });
    connect(&source, &QAbstractItemModel::modelReset, this, [this] { cache_.clear(); });
    connections_.push_back(model.catalog().propertyDidChange.connect([this](CatalogProperty property) {
        if (property == CatalogProperty::missingIDs) missingChanged();
    }));
}

GridCellModel::~GridCellModel() = default;

// The roles served from the cache, announced together when a version changes. OutlineRole is left
// out because it follows the selection. A new cached role must be listed here, or views keep its
// old value after an edit.
QList<int> GridCellModel::cellRoles() {
    return {AspectRole,   BadgesRole,   WarningsRole, ChipSliderRole, ChipRAWRole, OpacityRole,    LookNameRole, CopyNameRole,
            FilenameRole, RatingRole,   FlagRole,     ColorLabelRole, MissingRole, KnownRole,    MarksRole};
}

// Finds the ids in one set but not the other. Going from {A, B} to {B, C} flips C and A, while B
// is not announced.
void GridCellModel::missingChanged() {
    const std::unordered_set<Uuid>& now = model_.catalog().missingIDs();
    std::vector<Uuid> flipped;
    for (const Uuid& id : now)
        if (!missing_.contains(id)) flipped.push_back(id);
    for (const Uuid& id : missing_)
        if (!now.contains(id)) flipped.push_back(id);
    // Updated before the signals below: a view that reads data() in response has its entry checked
    // against missing_, and with the old set would get the old badges back.
    missing_ = now;
    for (const Uuid& id : flipped) {
        const int row = source_.rowOf(id);
        // A photo outside the current rows needs no signal; its cached entry fails the missing
        // test when it is next asked for.
        if (row < 0) continue;
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {MissingRole, BadgesRole, MarksRole});
    }
}

const GridCellModel::Cached& GridCellModel::cached(int row) const {
    const QModelIndex sourceIndex = source_.index(row, 0);
    // The id is dereferenced unchecked, so the row must exist in the source; data() tests the
    // range before it calls.
    const Uuid id = *source_.idAt(row);
    const auto version = source_.data(sourceIndex, VisiblePhotosModel::VersionRole).toULongLong();
    const bool missing = missing_.contains(id);
    const auto found = cache_.find(id);
    // Both must match. An entry stored at version 4 as present is rebuilt when the version becomes
    // 5 or when the original goes missing at version 4.
    if (found != cache_.end() && found->second.version == version && found->second.missing == missing)
        return found->second;

    ++reads_;
    Cached entry;
    entry.version = version;
    entry.missing = missing;
    // If the lookup finds no photo, the entry keeps its defaults apart from version and missing,
    // and is cached like the others.
    if (const CatalogPhoto* photo = findPhoto(model_.catalog(), id)) {
        // Selected and active stay false here, and the resulting outline is not copied, so a
        // selection change does not make the entry stale.
        const GridCellLogic logic(*photo, {.isMissing = missing});
        entry.known = true;
        entry.aspect = logic.aspect;
        for (GridCellBadge badge : logic.badges) entry.badges.append(badgeName(badge));
        for (const std::string& warning : logic.warnings) entry.warnings.append(QString::fromStdString(warning));
        entry.chipSlider = logic.chipSlider;
        entry.chipRAW = logic.chipRAW;
        entry.opacity = logic.opacity;
        entry.lookName = QString::fromStdString(logic.lookName);
        entry.copyName = QString::fromStdString(logic.copyName);
        entry.filename = QString::fromStdString(photo->filename);
        entry.rating = photo->rating;
        entry.flag = flagName(photo->flag);
        entry.colorLabel = static_cast<int>(photo->colorLabel);
        // True when the cell has at least one badge, chip or warning to draw over the print.
        entry.marks = !entry.badges.isEmpty() || entry.chipSlider || entry.chipRAW || !entry.warnings.isEmpty();
    }
    // The returned reference points into the cache and holds only until the entry is rewritten or
    // the cache is cleared, so callers should read from it at once.
    return cache_[id] = std::move(entry);
}

QVariant GridCellModel::data(const QModelIndex& index, int role) const {
    // Relies on this model's roles being numbered from AspectRole upwards, above those of the
    // source.
    if (role < AspectRole) return QIdentityProxyModel::data(index, role);
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    // Answered before cached() is called, so moving the selection rebuilds no entries. Active wins
    // over selected, and the widths repeat those in the GridCellLogic constructor, so change both
    // together.
    if (role == OutlineRole) {
        const QModelIndex sourceIndex = mapToSource(index);
        if (source_.data(sourceIndex, VisiblePhotosModel::ActiveRole).toBool()) return 2.0;
        return source_.data(sourceIndex, VisiblePhotosModel::SelectedRole).toBool() ? 1.25 : 0.0;
    }
    const Cached& cell = cached(index.row());
    switch (role) {
        case AspectRole: return cell.aspect;
        case BadgesRole: return cell.badges;
        case WarningsRole: return cell.warnings;
        case ChipSliderRole: return cell.chipSlider;
        case ChipRAWRole: return cell.chipRAW;
        case OpacityRole: return cell.opacity;
        case LookNameRole: return cell.lookName;
        case CopyNameRole: return cell.copyName;
        case FilenameRole: return cell.filename;
        case RatingRole: return cell.rating;
        case FlagRole: return cell.flag;
        case ColorLabelRole: return cell.colorLabel;
        case MissingRole: return cell.missing;
        case KnownRole: return cell.known;
        case MarksRole: return cell.marks;
        default: return {};
    }
}

QHash<int, QByteArray> GridCellModel::roleNames() const {
    // Starts from the inherited names, so delegates can bind the source's roles and the cell's
    // roles side by side.
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert({{AspectRole, "aspect"},
                  {BadgesRole, "badges"},
                  {WarningsRole, "warnings"},
                  {ChipSliderRole, "chipSlider"},
                  {ChipRAWRole, "chipRAW"},
                  {OutlineRole, "outline"},
                  {OpacityRole, "printOpacity"},
                  {LookNameRole, "lookName"},
                  {CopyNameRole, "copyName"},
                  {FilenameRole, "filename"},
                  {RatingRole, "rating"},
                  {FlagRole, "flag"},
                  {ColorLabelRole, "colorLabel"},
                  {MissingRole, "missing"},
                  {KnownRole, "known"},
                  {MarksRole, "marks"}});
    return names;
}

}  // namespace quorvel
