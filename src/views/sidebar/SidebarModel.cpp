/*
 * Presents the app model's library, rolls, collections, folders and devices as one flat Qt list,
 * and turns clicks, menu choices and drops back into calls on that model. Signals from the model,
 * its summary store and the device watcher lead to refresh(), where buildRows() makes a complete
 * new list and applyRows() changes the shown one step by step until it matches. Rows are matched
 * by key, so a key has to stay the same for as long as the row means the same thing. The rename
 * and new smart collection drafts and the rolls toggle live here and are announced by
 * stateChanged.
 */
#include "views/sidebar/SidebarModel.hpp"

#include <QTimer>

#include <algorithm>
#include <unordered_map>

#include "appmodel/AppModel.hpp"
#include "appmodel/SidebarSummaryStore.hpp"
#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "import/ImportSource.hpp"
#include "link/PhoneLinkServer.hpp"
#include "platform/text/UnicodeText.hpp"
#include "views/style/SymbolMap.hpp"

namespace quorvel {

// These strings are what QML receives through KindRole, so a changed spelling has to be changed in
// the delegates too. The return after the switch covers a value outside the enum.
std::string_view rawValue(SidebarRowKind kind) {
    switch (kind) {
        case SidebarRowKind::header: return "header";
        case SidebarRowKind::source: return "source";
        case SidebarRowKind::toCull: return "toCull";
        case SidebarRowKind::rollsToggle: return "rollsToggle";
        case SidebarRowKind::placeholder: return "placeholder";
        case SidebarRowKind::collection: return "collection";
        case SidebarRowKind::renameField: return "renameField";
        case SidebarRowKind::folder: return "folder";
        case SidebarRowKind::device: return "device";
        case SidebarRowKind::card: return "card";
        case SidebarRowKind::hint: return "hint";
    }
    return "";
}

// An action of none becomes the empty string, the same text as a value outside the enum.
std::string_view rawValue(SidebarRowAction action) {
    switch (action) {
        case SidebarRowAction::none: return "";
        case SidebarRowAction::newSmartCollection: return "newSmartCollection";
        case SidebarRowAction::newCollection: return "newCollection";
        case SidebarRowAction::eject: return "eject";
    }
    return "";
}

namespace {

constexpr const char* kDefaultSmartSymbol = "sparkle.magnifyingglass";

SidebarRow header(std::string key, std::string title) {
    SidebarRow row;
    row.kind = SidebarRowKind::header;
    row.key = std::move(key);
    row.title = std::move(title);
    return row;
}

// The value is what buildRows() compares with the model's source to mark the row selected, and
// what a click selects. Callers that need another kind, such as collections, overwrite it
// afterwards.
SidebarRow sourceRow(std::string key, std::string title, std::string symbol, LibrarySource value, int count) {
    SidebarRow row;
    row.kind = SidebarRowKind::source;
    row.key = std::move(key);
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.value = std::move(value);
    // A count of 0 shows no badge.
    if (count > 0) row.badge = std::to_string(count);
    return row;
}

std::string uuidText(const QString& text) { return text.toStdString(); }

}  // namespace

SidebarModel::SidebarModel(QObject* parent) : QAbstractListModel(parent) {}

SidebarModel::~SidebarModel() {
    // The stored handles are dropped explicitly, so no signal reaches refresh() while the members
    // are being destroyed.
    for (const auto& c : connections_) disconnect(c);
}

QObject* SidebarModel::modelObject() const { return model_.data(); }

void SidebarModel::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

// Follows another model, or none. The old connections and the device subscription go before the
// pointer changes, so no refresh is triggered by the former model. The rows are rebuilt before
// modelChanged is emitted, so a listener already sees those of the new model; a null model leaves
// the list empty.
void SidebarModel::setModel(AppModel* model) {
    if (model == model_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    devices_.reset();
    model_ = model;
    if (model_) {
        connections_.push_back(connect(model_, &AppModel::changed, this, &SidebarModel::refresh));
        connections_.push_back(connect(model_, &AppModel::targetCountChanged, this, &SidebarModel::refresh));
        SidebarSummaryStore* summary = model_->sidebarSummary();
        for (auto signal : {&SidebarSummaryStore::countsChanged, &SidebarSummaryStore::foldersChanged,
                            &SidebarSummaryStore::rollsChanged, &SidebarSummaryStore::toCullCountChanged,
                            &SidebarSummaryStore::editedCountChanged, &SidebarSummaryStore::fiveStarCountChanged}) {
            connections_.push_back(connect(summary, signal, this, &SidebarModel::refresh));
        }
        // The watcher's signals reach the model's changed() as well; this keeps the Devices
        // section current however the model forwards them.
        QPointer<SidebarModel> self(this);
        // The guarded pointer makes a late device callback do nothing once the sidebar is gone.
        devices_ = std::make_unique<SidebarDevicesLogic>(model_->devices(), [self] {
            if (self) self->refresh();
        });
    }
    refresh();
    emit modelChanged();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has to report 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> SidebarModel::roleNames() const {
    // EnabledRole reaches QML as "available", not "enabled"; the other roles keep their own word.
    return {{KindRole, "kind"},          {KeyRole, "key"},           {TitleRole, "title"},
            {SymbolRole, "symbol"},      {BadgeRole, "badge"},       {SelectedRole, "selected"},
            {EnabledRole, "available"},    {HelpRole, "help"},         {MarkedRole, "marked"},
            {ActionRole, "action"},      {ActionHelpRole, "actionHelp"}, {ActionNameRole, "actionName"},
            {TargetRole, "target"}};
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a removal can lie past the end, and gets an empty value instead of
    // a read outside rows_.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const SidebarRow& row = rows_[static_cast<std::size_t>(index.row())];
    auto text = [](const std::string& s) { return QString::fromStdString(s); };
    switch (role) {
        case KindRole: return text(std::string(rawValue(row.kind)));
        case KeyRole: return text(row.key);
        case TitleRole: return text(row.title);
        case SymbolRole: return text(row.symbol);
        case BadgeRole: return text(row.badge);
        case SelectedRole: return row.selected;
        case EnabledRole: return row.enabled;
        case HelpRole: return text(row.help);
        case MarkedRole: return row.marked;
        case ActionRole: return text(std::string(rawValue(row.action)));
        case ActionHelpRole: return text(row.actionHelp);
        case ActionNameRole: return text(row.actionName);
        case TargetRole: return text(row.target);
        default: return {};
    }
}

// Linear search by key; -1 means that the row is not in the list at present.
int SidebarModel::rowOf(const QString& key) const {
    const std::string k = key.toStdString();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key == k) return static_cast<int>(i);
    }
    return -1;
}

// ---- Derived state ---------------------------------------------------------------------------

bool SidebarModel::isToCullActive() const {
    // To Cull is no source of its own but a state: all photos, filtered to flag none and unrated.
    // The flag is optional, and an unset flag means no flag filter, so it does not equal
    // PhotoFlag::none and does not count as To Cull.
    if (!model_) return false;
    const LibraryFilter& filter = model_->filter();
    return model_->source() == LibrarySource::all() && filter.flag == PhotoFlag::none && filter.unratedOnly;
}

std::optional<LibrarySource> SidebarModel::listSelection() const {
    // To Cull shares its source with the all-photos row. Returning nothing while it is active
    // keeps that row from being marked as well.
    if (!model_ || isToCullActive()) return std::nullopt;
    return model_->source();
}

std::vector<Roll> SidebarModel::displayedRolls() const {
    if (!model_) return {};
    const auto& rolls = model_->sidebarSummary()->rolls();
    // A list of exactly kCollapsedRolls is returned whole, which matches buildRows(): the toggle
    // row appears from one roll more.
    if (showAllRolls_ || rolls.size() <= kCollapsedRolls) return rolls;
    return {rolls.begin(), rolls.begin() + static_cast<std::ptrdiff_t>(kCollapsedRolls)};
}

// Collects the folder directly holding each missing original: a missing /a/b/c.raw marks /a/b, not
// /a. Several missing files in one folder give one entry, as the result is a set.
std::set<std::string> SidebarModel::missingFolderPaths() const {
    std::set<std::string> paths;
    if (!model_) return paths;
    const Catalog& catalog = model_->catalog();
    for (const Uuid& id : catalog.missingIDs()) {
        const auto found = catalog.index().find(id);
        // The index maps an id to a position in photos(). Ids without an entry, or with a position
        // past the end, are skipped rather than read.
        if (found == catalog.index().end() || found->second >= catalog.photos().size()) continue;
        paths.insert(deletingLastPathComponent(catalog.photos()[found->second].path));
    }
    return paths;
}

std::vector<SidebarRow> SidebarModel::libraryRows(const SourceCounts& counts, int toCullCount, int fiveStarCount,
                                                  int editedCount) {
    // The fallback is used just when the counts have no entry for the source; a stored 0 wins over
    // it. With no five-star entry and fiveStarCount 12 the badge reads 12, while a stored 0 shows
    // none.
    auto count = [&](const LibrarySource& source, int fallback) {
        const auto found = counts.find(source);
        return found == counts.end() ? fallback : found->second;
    };
    std::vector<SidebarRow> rows;
    rows.push_back(sourceRow("library/all", LibrarySource::all().title(), "photo.on.rectangle", LibrarySource::all(),
                             count(LibrarySource::all(), 0)));
    SidebarRow toCull;
    toCull.kind = SidebarRowKind::toCull;
    toCull.key = "library/toCull";
    toCull.title = "To Cull";
    toCull.symbol = "tray.full";
    // This row is built by hand, so unlike the source rows it shows its badge at 0 too. It has no
    // value, because a click sets a filter instead of just a source.
    toCull.badge = std::to_string(toCullCount);
    rows.push_back(std::move(toCull));
    rows.push_back(sourceRow("library/lastImport", LibrarySource::lastImport().title(), "clock.arrow.circlepath",
                             LibrarySource::lastImport(), count(LibrarySource::lastImport(), 0)));
    rows.push_back(sourceRow("library/picks", LibrarySource::picks().title(), "flag.fill", LibrarySource::picks(),
                             count(LibrarySource::picks(), 0)));
    rows.push_back(sourceRow("library/fiveStar", LibrarySource::fiveStar().title(), "star.fill",
                             LibrarySource::fiveStar(), count(LibrarySource::fiveStar(), fiveStarCount)));
    rows.push_back(sourceRow("library/edited", LibrarySource::edited().title(), "slider.horizontal.3",
                             LibrarySource::edited(), count(LibrarySource::edited(), editedCount)));
    rows.push_back(sourceRow("library/rejected", LibrarySource::rejected().title(), "xmark.circle",
                             LibrarySource::rejected(), count(LibrarySource::rejected(), 0)));
    return rows;
}

// Joins the active criteria in a fixed order. RAW only, a minimum rating of 3 and the pick flag
// give "RAW · 3★+ · Pick"; a filter with none of these criteria and no search text gives the
// default name.
std::string SidebarModel::suggestedSmartCollectionName(const LibraryFilter& filter) {
    std::vector<std::string> parts;
    if (filter.rawOnly) parts.emplace_back("RAW");
    if (filter.minimumRating > 0) parts.push_back(std::to_string(filter.minimumRating) + "\u2605+");
    // An unset flag adds no part, whereas a flag of none is a criterion of its own and reads
    // "Unflagged".
    if (filter.flag) {
        switch (*filter.flag) {
            case PhotoFlag::none: parts.emplace_back("Unflagged"); break;
            case PhotoFlag::pick: parts.emplace_back("Pick"); break;
            case PhotoFlag::reject: parts.emplace_back("Reject"); break;
        }
    }
    // A search text of nothing but whitespace adds no part.
    if (auto text = trimmedWhitespace(filter.text); !text.empty()) parts.push_back(std::move(text));
    if (parts.empty()) return "Smart Collection";
    std::string name;
    for (const auto& part : parts) name += (name.empty() ? "" : " \u00B7 ") + part;
    return name;
}

// Takes a snapshot of the link, the handoff list and the watcher as plain values. Without a model
// the defaults stand: nothing connected and the link off.
SidebarDeviceInputs SidebarModel::deviceInputs() const {
    SidebarDeviceInputs inputs;
    if (!model_) return inputs;
    inputs.handoffCount = model_->handoffItems().size();
    const PhoneLinkServer& link = model_->iPhoneSync();
    inputs.linkOn = link.isOn();
    inputs.linkListening = link.isListening();
    inputs.linkActivity = link.activity();
    inputs.cards = model_->devices().cards();
    inputs.cameras = model_->devices().cameras();
    return inputs;
}

// ---- Rows --------------------------------------------------------------------------------------

std::vector<SidebarRow> SidebarModel::buildRows() const {
    std::vector<SidebarRow> rows;
    // Without a model there are not even headers, so refresh() empties the list.
    if (!model_) return rows;
    const SidebarSummaryStore& summary = *model_->sidebarSummary();
    const Catalog& catalog = model_->catalog();
    const auto selection = listSelection();
    rows.push_back(header("library", "Library"));
    for (auto& row : libraryRows(summary.counts(), summary.toCullCount(), summary.fiveStarCount(), summary.editedCount())) {
        // To Cull has no value, so the selection pass at the end passes it over and its mark has
        // to be set here.
        if (row.kind == SidebarRowKind::toCull) row.selected = isToCullActive();
        rows.push_back(std::move(row));
    }

    // Smart collections.
    auto smartHeader = header("smart", "Smart Collections");
    // The action belongs to the header's button, which runAction() handles; choosing the header
    // row itself does nothing.
    smartHeader.action = SidebarRowAction::newSmartCollection;
    smartHeader.actionHelp = "Save current library filter as a Smart Collection";
    smartHeader.actionName = "New Smart Collection";
    rows.push_back(std::move(smartHeader));
    if (catalog.smartCollections().empty()) {
        SidebarRow line;
        line.kind = SidebarRowKind::placeholder;
        line.key = "smart/placeholder";
        line.title = "Save active filters as a smart collection";
        rows.push_back(std::move(line));
    }
    for (const auto& smart : catalog.smartCollections()) {
        // A stored symbol the map lacks would draw nothing.
        std::string symbol = SymbolMap::glyph(smart.symbol) ? smart.symbol : kDefaultSmartSymbol;
        // A count of 0 is passed on purpose: smart collections show no badge.
        auto row = sourceRow("smart/" + smart.id.text(), smart.name, std::move(symbol),
                             LibrarySource::smartCollection(smart.id), 0);
        row.help = smart.name;
        row.target = smart.id.text();
        rows.push_back(std::move(row));
    }

    // Rolls.
    const auto& rolls = summary.rolls();
    // Rolls and folders lose their header when they are empty, unlike smart collections and
    // collections, whose headers carry the button that creates the first one.
    if (!rolls.empty()) {
        rows.push_back(header("rolls", "Rolls"));
        for (const auto& roll : displayedRolls()) {
            rows.push_back(sourceRow("rolls/" + roll.id.text(), roll.title, "film", LibrarySource::roll(roll.id),
                                     roll.count));
        }
        if (rolls.size() > kCollapsedRolls) {
            SidebarRow toggle;
            toggle.kind = SidebarRowKind::rollsToggle;
            // The key is the same in both states, so toggling updates this row in place instead of
            // removing and inserting it.
            toggle.key = "rolls/toggle";
            toggle.symbol = showAllRolls_ ? "chevron.up" : "chevron.down";
            toggle.title = showAllRolls_ ? "Show Fewer Rolls" : "Show All Rolls (" + std::to_string(rolls.size()) + ")";
            rows.push_back(std::move(toggle));
        }
    }

    // Collections.
    auto collectionsHeader = header("collections", "Collections");
    collectionsHeader.action = SidebarRowAction::newCollection;
    collectionsHeader.actionHelp = "New collection (with the selected photos)";
    collectionsHeader.actionName = "New Collection";
    rows.push_back(std::move(collectionsHeader));
    for (const auto& collection : catalog.collections()) {
        auto row = sourceRow("collections/" + collection.id.text(), collection.name, "rectangle.stack",
                             LibrarySource::collection(collection.id), static_cast<int>(collection.photoIDs.size()));
        // The field being renamed keeps the collection's key, value and target, so it takes the
        // place of the row without moving, and its selection and menu still work.
        row.kind = renaming_ == collection.id ? SidebarRowKind::renameField : SidebarRowKind::collection;
        row.help = collection.name;
        row.target = collection.id.text();
        rows.push_back(std::move(row));
    }

    // Folders.
    if (!summary.folders().empty()) {
        rows.push_back(header("folders", "Folders"));
        const auto missing = missingFolderPaths();
        for (const auto& path : summary.folders()) {
            SidebarRow row;
            row.kind = SidebarRowKind::folder;
            row.key = "folders/" + path;
            row.title = lastPathComponent(path);
            row.symbol = "folder";
            row.value = LibrarySource::folder(path);
            // The comparison is on the exact path text, so a folder is not marked for a missing
            // file in one of its subfolders.
            row.marked = missing.contains(path);
            row.help = row.marked ? path + " \u2014 missing originals" : path;
            row.target = path;
            rows.push_back(std::move(row));
        }
    }

    // Devices.
    rows.push_back(header("devices", "Devices"));
    for (auto& row : SidebarDevicesLogic::rows(deviceInputs())) rows.push_back(std::move(row));

    // Selection, and keys kept unique should a list hold one id twice.
    std::unordered_map<std::string, int> seen;
    for (auto& row : rows) {
        // A row is selected when its value equals the model's source. With To Cull active the
        // selection is empty, and this clears the mark on each row that has a value.
        if (row.value) row.selected = selection && *row.value == *selection;
        // The first row with a key keeps it; later ones get a number. Three rows "folders/x"
        // become "folders/x", "folders/x#1" and "folders/x#2". applyRows() relies on this, since
        // it finds rows by key alone.
        if (int n = seen[row.key]++; n > 0) row.key += "#" + std::to_string(n);
    }
    return rows;
}

// Edits rows_ into the new list with fine-grained signals instead of a model reset, so a view can
// keep its delegates and scroll position. From [A, B, C] to [C, A, D]: B is removed, C moves from
// 1 to 0, A already fits, and D is inserted at 2. After each pass of the second loop the rows up
// to i are final. Keys have to be unique in both lists.
void SidebarModel::applyRows(std::vector<SidebarRow> rows) {
    std::set<std::string> wanted;
    for (const auto& row : rows) wanted.insert(row.key);
    // Removals, from the end so positions stay valid.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[static_cast<std::size_t>(i)].key)) continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i);
        if (i < rows_.size() && rows_[i].key == rows[i].key) {
            // The signal is sent just for a row whose contents differ, so an unchanged row causes
            // no work in the view.
            if (!(rows_[i] == rows[i])) {
                rows_[i] = rows[i];
                emit dataChanged(index(at), index(at));
            }
            continue;
        }
        // The search starts at i because the rows before it are already settled.
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(i), rows_.end(),
                                        [&](const SidebarRow& r) { return r.key == rows[i].key; });
        if (found == rows_.end()) {
            // Qt requires the change to rows_ to happen between the begin and end calls, for
            // inserting, removing and moving alike.
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, rows[i]);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - rows_.begin());
        // The row at i has another key, so from is greater than at and the move goes upwards. Qt
        // then takes the destination as it stands; a downward move would need the position after
        // the target.
        beginMoveRows({}, from, from, {}, at);
        // Moved out first, because erase() invalidates the iterator. Erasing behind position at
        // does not shift it, so the insertion lands as announced.
        SidebarRow moved = std::move(*found);
        rows_.erase(found);
        rows_.insert(rows_.begin() + at, std::move(moved));
        endMoveRows();
        // A row that moved may have changed contents as well, for instance its badge, which the
        // move alone does not tell the view.
        if (!(rows_[i] == rows[i])) {
            rows_[i] = rows[i];
            emit dataChanged(index(at), index(at));
        }
    }
}

void SidebarModel::refresh() {
    // Reads the old To Cull state from the shown row, because the model has already changed by the
    // time this runs. It has to happen before applyRows() overwrites the mark. The test for 0 or
    // more guards the index against rowOf() returning -1.
    const bool wasToCull = !rows_.empty() && rowOf(QStringLiteral("library/toCull")) >= 0 &&
                           rows_[static_cast<std::size_t>(rowOf(QStringLiteral("library/toCull")))].selected;
    applyRows(buildRows());
    // Listeners hear of To Cull turning on or off; changes confined to rows go out through the
    // list signals alone.
    if (wasToCull != isToCullActive()) emit stateChanged();
}

// For changes to the sidebar's own state, such as the rename or the rolls toggle. The rows are
// current before the signal goes out, whether or not To Cull changed.
void SidebarModel::stateDidChange() {
    refresh();
    emit stateChanged();
}

// ---- Library, To Cull, rolls ---------------------------------------------------------------------

void SidebarModel::choose(int row) {
    if (row < 0 || row >= rowCount()) return;
    // A copy, not a reference: the calls below change the model, whose signals can rebuild rows_
    // while the row is still in use.
    const SidebarRow target = rows_[static_cast<std::size_t>(row)];
    switch (target.kind) {
        case SidebarRowKind::toCull: showToCull(); return;
        case SidebarRowKind::rollsToggle: toggleAllRolls(); return;
        case SidebarRowKind::device:
        case SidebarRowKind::card: runDevice(target); return;
        default:
            // Reached by source, collection, rename field and folder rows, which carry a value;
            // headers, placeholders and hints have none and do nothing.
            if (target.value) select(target.value);
            return;
    }
}

void SidebarModel::select(const std::optional<LibrarySource>& value) {
    if (!model_ || !value) return;
    // Leaving To Cull takes back the two fields that define it and keeps the rest of the filter,
    // such as a search text. Without this the new source would show unflagged, unrated photos
    // alone.
    if (isToCullActive()) {
        // Two publications, as the list's change of selection writes the two fields in turn.
        LibraryFilter filter = model_->filter();
        filter.flag.reset();
        model_->setFilter(filter);
        filter.unratedOnly = false;
        model_->setFilter(filter);
    }
    model_->setSource(*value);
}

// Starts from a fresh filter, so earlier criteria such as a search text are dropped and the list
// holds the whole cull queue. Filter and source together make isToCullActive() true.
void SidebarModel::showToCull() {
    if (!model_) return;
    LibraryFilter filter;
    filter.flag = PhotoFlag::none;
    filter.unratedOnly = true;
    model_->setFilter(filter);
    model_->setSource(LibrarySource::all());
    model_->setWorkspace(Workspace::library);
}

void SidebarModel::toggleAllRolls() {
    showAllRolls_ = !showAllRolls_;
    stateDidChange();
}

void SidebarModel::runAction(int row) {
    if (row < 0 || row >= rowCount()) return;
    // Copied for the same reason as in choose(): creating a collection rebuilds the rows.
    const SidebarRow target = rows_[static_cast<std::size_t>(row)];
    switch (target.action) {
        case SidebarRowAction::none: return;
        case SidebarRowAction::newSmartCollection: beginNewSmartCollection(); return;
        case SidebarRowAction::newCollection: newCollection(); return;
        case SidebarRowAction::eject: eject(target.target); return;
    }
}

// ---- Smart collections -----------------------------------------------------------------------------

void SidebarModel::setSmartCollectionName(std::string name) {
    // Text equal to the current name sends no signal, so a field bound both ways does not answer
    // its own update.
    if (name == smartCollectionName_) return;
    smartCollectionName_ = std::move(name);
    emit stateChanged();
}

void SidebarModel::beginNewSmartCollection() {
    if (!model_) return;
    // A name typed earlier and not saved is replaced by one suggested from the present filter.
    smartCollectionName_ = suggestedSmartCollectionName(model_->filter());
    showingNewSmartCollection_ = true;
    emit stateChanged();
}

// Closes the name prompt first, so it closes even when there is no model or nothing is created.
// The collection stores the filter as it is at this moment, not as it was when the prompt opened.
void SidebarModel::saveSmartCollection() {
    showingNewSmartCollection_ = false;
    emit stateChanged();
    if (!model_) return;
    // A name of blanks or line breaks alone counts as none and gets the default.
    std::string name = trimmedWhitespaceAndNewlines(smartCollectionName_);
    if (name.empty()) name = "Smart Collection";
    const auto created = model_->catalog().createSmartCollection(name, model_->filter());
    // When nothing was created, the source and workspace stay as they were.
    if (!created) return;
    model_->setSource(LibrarySource::smartCollection(created->id));
    model_->setWorkspace(Workspace::library);
}

// Leaves the typed name in place; beginNewSmartCollection() overwrites it the next time.
void SidebarModel::cancelNewSmartCollection() {
    showingNewSmartCollection_ = false;
    emit stateChanged();
}

void SidebarModel::deleteSmartCollection(const Uuid& id) {
    if (!model_) return;
    // The view moves to all photos before the deletion, so the source does not name a collection
    // the catalog no longer holds. Any other source is left alone.
    if (model_->source() == LibrarySource::smartCollection(id)) model_->setSource(LibrarySource::all());
    model_->catalog().deleteSmartCollection(id);
}

// ---- Collections -----------------------------------------------------------------------------------

QString SidebarModel::renamingText() const {
    // Empty text means that no rename is going on.
    return renaming_ ? QString::fromStdString(renaming_->text()) : QString();
}

void SidebarModel::setNewName(std::string name) {
    if (name == newName_) return;
    newName_ = std::move(name);
    emit stateChanged();
}

void SidebarModel::newCollection() {
    if (!model_) return;
    std::vector<Uuid> ids;
    // targetIDs() is asked just when something is selected, so without a selection the collection
    // starts empty whatever targetIDs() would return.
    if (!model_->selection().empty()) ids = model_->targetIDs();
    const auto created = model_->catalog().createCollection("New Collection", ids, std::nullopt);
    if (!created) return;
    // Takes the name the catalog reports back and opens the rename field at once; stateDidChange()
    // then shows the new row as that field.
    newName_ = created->name;
    renaming_ = created->id;
    stateDidChange();
}

void SidebarModel::beginRename(const Uuid& id) {
    if (!model_) return;
    const auto& collections = model_->catalog().collections();
    const auto found = std::find_if(collections.begin(), collections.end(), [&](const auto& c) { return c.id == id; });
    // An unknown id returns before anything is changed, so a rename already under way goes on.
    if (found == collections.end()) return;
    newName_ = found->name;
    renaming_ = id;
    stateDidChange();
}

// Writes the draft name to the collection and ends the rename in every case. A name blank after
// trimming, or a collection deleted meanwhile, leaves the catalog untouched.
void SidebarModel::commitRename(const Uuid& id) {
    if (model_) {
        // Works on a copy of the list; the change takes effect when the whole list is handed back
        // through setCollections().
        auto collections = model_->catalog().collections();
        const auto found =
            std::find_if(collections.begin(), collections.end(), [&](const auto& c) { return c.id == id; });
        if (found != collections.end()) {
            if (std::string name = trimmedWhitespace(newName_); !name.empty()) {
                found->name = std::move(name);
                model_->catalog().setCollections(std::move(collections));
            }
        }
    }
    renaming_.reset();
    stateDidChange();
}

void SidebarModel::commitRename(const QString& id) {
    if (const auto parsed = Uuid::parse(uuidText(id))) {
        commitRename(*parsed);
    } else {
        // An id that cannot be read still closes the field; otherwise the row would stay in rename
        // mode.
        renaming_.reset();
        stateDidChange();
    }
}

void SidebarModel::deleteCollection(const Uuid& id) {
    if (!model_) return;
    auto collections = model_->catalog().collections();
    // An id not in the list removes nothing, and the same list is written back.
    std::erase_if(collections, [&](const auto& c) { return c.id == id; });
    model_->catalog().setCollections(std::move(collections));
    if (model_->source() == LibrarySource::collection(id)) model_->setSource(LibrarySource::all());
}

void SidebarModel::addSelectedPhotos(const Uuid& id) {
    if (!model_) return;
    const auto targets = model_->targetIDs();
    // With nothing to add the catalog is not called.
    if (targets.empty()) return;
    model_->catalog().addPhotosToCollection(targets, id);
}

// Reads photo ids from the dropped texts, each of which may hold several separated by commas, and
// adds them to the collection. Pieces that are no id are skipped without stopping the rest.
bool SidebarModel::dropPhotos(const std::vector<std::string>& texts, const std::string& collectionID) {
    std::vector<Uuid> ids;
    for (const auto& text : texts) {
        std::size_t start = 0;
        // For a text "X,Y" the first pass takes "X" from 0 to the comma at 1 and the second takes
        // "Y" from 2 to the end at 3; start is then 4, past the size, and the loop ends. Taking
        // the size when no comma is left is what brings in the last piece.
        while (start <= text.size()) {
            const auto comma = std::min(text.find(',', start), text.size());
            // Pieces are read as they are: " A" (after ", ") is no id.
            if (const auto id = Uuid::parse(std::string_view(text).substr(start, comma - start))) ids.push_back(*id);
            start = comma + 1;
        }
    }
    const auto collection = Uuid::parse(collectionID);
    if (model_ && collection) model_->catalog().addPhotosToCollection(ids, *collection);
    // The result tells whether the drop held any photo id, independently of the collection.
    return !ids.empty();
}

bool SidebarModel::dropPhotos(const QStringList& texts, const QString& collectionID) {
    std::vector<std::string> items;
    for (const auto& text : texts) items.push_back(text.toStdString());
    return dropPhotos(items, collectionID.toStdString());
}

// ---- Context menus -----------------------------------------------------------------------------------

std::vector<SidebarMenuEntry> SidebarModel::menu(int row) {
    // Built from the row's present state on every call. An empty list means that the row has no
    // menu, which also covers a row number out of range.
    if (!model_ || row < 0 || row >= rowCount()) return {};
    const SidebarRow& target = rows_[static_cast<std::size_t>(row)];
    switch (target.kind) {
        case SidebarRowKind::collection:
        case SidebarRowKind::renameField:
            // A collection keeps this menu while its name is being edited. Adding photos stays
            // listed but disabled when there are no target photos.
            return {{SidebarMenuAction::addSelectedPhotos, "Add Selected Photos", !model_->targetIDs().empty()},
                    {SidebarMenuAction::rename, "Rename\u2026"},
                    {SidebarMenuAction::deleteCollection, "Delete Collection", true, true, true}};
        case SidebarRowKind::source:
            // The library entries and rolls are source rows too, but just smart collections can be
            // deleted from here.
            if (target.value && target.value->kind() == LibrarySource::Kind::smartCollection)
                return {{SidebarMenuAction::deleteSmartCollection, "Delete Smart Collection", true, true}};
            return {};
        case SidebarRowKind::folder: {
            std::vector<SidebarMenuEntry> entries{{SidebarMenuAction::revealFolder, "Reveal Folder in File Manager"}};
            // Relinking is offered just for a folder marked as holding missing originals.
            if (target.marked) entries.push_back({SidebarMenuAction::relinkFolder, "Relink Folder\u2026"});
            return entries;
        }
        default: return {};
    }
}

// The maps carry no action: QML gives back the position of the chosen entry, so their order has to
// match menu().
QVariantList SidebarModel::menuEntries(int row) {
    QVariantList list;
    for (const auto& entry : menu(row)) {
        list.push_back(QVariantMap{{QStringLiteral("title"), QString::fromStdString(entry.title)},
                                   {QStringLiteral("enabled"), entry.enabled},
                                   {QStringLiteral("destructive"), entry.destructive},
                                   {QStringLiteral("dividerBefore"), entry.dividerBefore}});
    }
    return list;
}

void SidebarModel::runMenuEntry(int row, int entry) {
    // The menu is built again rather than remembered, so the enabled test uses the state at the
    // moment of the choice. A row out of range gives no entries, so the return below also protects
    // the later read of rows_.
    const auto entries = menu(row);
    if (entry < 0 || entry >= static_cast<int>(entries.size())) return;
    const SidebarMenuEntry& chosen = entries[static_cast<std::size_t>(entry)];
    if (!chosen.enabled) return;
    const SidebarRow target = rows_[static_cast<std::size_t>(row)];
    // Collection rows hold an id as target, folder rows a path. The folder cases below therefore
    // use the text itself and do not look at id.
    const auto id = Uuid::parse(target.target);
    switch (chosen.action) {
        case SidebarMenuAction::addSelectedPhotos: if (id) addSelectedPhotos(*id); return;
        case SidebarMenuAction::rename: if (id) beginRename(*id); return;
        case SidebarMenuAction::deleteCollection: if (id) deleteCollection(*id); return;
        case SidebarMenuAction::deleteSmartCollection: if (id) deleteSmartCollection(*id); return;
        case SidebarMenuAction::revealFolder: emit revealFolderRequested(QString::fromStdString(target.target)); return;
        case SidebarMenuAction::relinkFolder: if (model_) model_->relinkFolder(target.target); return;
    }
}

// ---- Devices ---------------------------------------------------------------------------------------------

void SidebarModel::runDevice(const SidebarRow& row) {
    // A locked camera's row is disabled, so choosing it ends here.
    if (!model_ || !row.enabled) return;
    switch (row.device) {
        case SidebarDevice::none: return;
        case SidebarDevice::handoff: model_->setShowHandoff(true); return;
        case SidebarDevice::link: model_->setShowIPhoneSync(true); return;
        case SidebarDevice::files: model_->chooseImportFiles(); return;
        case SidebarDevice::card: {
            // A card unmounted since the watcher last listed it is reported by the import.
            for (const auto& card : deviceInputs().cards) {
                // The row holds the card's address as text, so the full card is looked up again in
                // the watcher's current list; if it is no longer there, nothing happens.
                if (card.url.string() == row.target) return model_->setImportSource(ImportSource::card(card));
            }
            return;
        }
        case SidebarDevice::camera: {
            for (const auto& camera : deviceInputs().cameras) {
                // The lock is tested again on the fresh entry, since the camera may have been
                // locked after the row was built.
                if (camera.id == row.target && !camera.isLocked)
                    return model_->setImportSource(ImportSource::camera(camera));
            }
            return;
        }
    }
}

void SidebarModel::eject(const std::string& path) {
    if (!model_) return;
    // The watcher lives exactly as long as its model: a model gone by the time this runs
    // means the watcher is gone, and nothing happens. Nothing waits for the eject.
    QTimer::singleShot(0, model_.data(), [model = model_, path] {
        // The path was captured by value, because the row it came from may be gone when the event
        // loop gets here.
        if (model) model->devices().eject(path);
    });
}

}  // namespace quorvel
