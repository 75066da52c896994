/*
 * Works out what the sheet shows and carries out its confirm button. Titles, counts and rows are
 * computed from the mode, the chosen groups and the model when read, so the single changed signal
 * is enough to make bindings read them again. setModel() loads the stored choice, the quick
 * choices and toggles replace it through setGroups(), and apply() writes it back before syncing or
 * copying.
 */
#include "views/panels/SyncSheetLogic.hpp"

#include <QVariantMap>

#include <algorithm>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "views/shell/AppCommands.hpp"

namespace quorvel {

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// Null stands for three cases alike: no model, no active photo, or an active id the catalog does
// not hold. Callers copy what they need and do not keep the pointer.
const CatalogPhoto* activePhoto(const AppModel* model) {
    if (!model || !model->activeID()) return nullptr;
    return findPhoto(model->catalog(), *model->activeID());
}

}  // namespace

SyncSheetLogic::SyncSheetLogic(QObject* parent) : QObject(parent), groups_(defaultSyncGroups()) {}

QObject* SyncSheetLogic::model() const { return model_; }

// An object of another type casts to null, so the sheet then behaves as if it had no model.
AppModel* SyncSheetLogic::appModel() const { return qobject_cast<AppModel*>(model_.data()); }

void SyncSheetLogic::setModel(QObject* model) {
    if (model == model_) return;
    // Without this the previous model would go on triggering changed on a sheet that no longer
    // reads from it. The pointer is already null if that model was destroyed.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // Setting no model leaves the current choice as it is; only a real model brings a stored one.
    if (AppModel* m = appModel()) {
        connect(m, &AppModel::changed, this, &SyncSheetLogic::changed);
        connect(m, &AppModel::targetCountChanged, this, &SyncSheetLogic::changed);
        // A stored value that is not a string counts as empty.
        groups_ = restoredGroups(m->defaults().getString(kStoredKey).value_or(std::string()));
    }
    emit modelChanged();
    emit changed();
}

void SyncSheetLogic::setMode(const QString& mode) {
    const Mode value = mode == QLatin1String("copy") ? Mode::copy : Mode::sync;
    if (value == mode_) return;
    mode_ = value;
    emit changed();
}

int SyncSheetLogic::otherCount() const {
    AppModel* m = appModel();
    if (!m) return 0;
    const auto targets = m->targetIDs();
    const auto& active = m->activeID();
    // With A active and A, B and C as targets the count is 2. If the active photo is not among the
    // targets, nothing is subtracted.
    return static_cast<int>(
        std::count_if(targets.begin(), targets.end(), [&active](const Uuid& id) { return !active || id != *active; }));
}

std::optional<LookRecipe> SyncSheetLogic::sourceRecipe() const {
    const CatalogPhoto* photo = activePhoto(appModel());
    if (!photo) return std::nullopt;
    return photo->recipe;
}

QString SyncSheetLogic::sourceName() const {
    const CatalogPhoto* photo = activePhoto(appModel());
    return photo ? QString::fromStdString(photo->filename) : QStringLiteral("this photo");
}

QString SyncSheetLogic::title() const {
    return mode_ == Mode::copy ? QStringLiteral("Copy Settings") : QStringLiteral("Sync Settings");
}

QString SyncSheetLogic::subtitle() const {
    if (mode_ == Mode::copy) {
        return QStringLiteral("Choose what Paste Settings (") + AppCommands::shortcutText(QStringLiteral("pasteSettings")) +
               QStringLiteral(") will carry to other photos.");
    }
    const int n = otherCount();
    // Only a count of 1 is singular: "1 other selected photo", but "0 other selected photos" and
    // "3 other selected photos".
    return QStringLiteral("Copy these parts of ") + sourceName() + QStringLiteral("'s edit to the ") +
           QString::number(n) + QStringLiteral(" other selected photo") + (n == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(".");
}

bool SyncSheetLogic::isModified(SyncGroup group) const {
    const auto recipe = sourceRecipe();
    return recipe && holdsEdit(group, *recipe);
}

QVariantList SyncSheetLogic::rows() const {
    // The recipe is fetched once for the whole list; calling isModified() for each row would look
    // the photo up again each time.
    const auto recipe = sourceRecipe();
    QVariantList list;
    for (const SyncGroup group : kAllSyncGroups) {
        const bool modified = recipe && holdsEdit(group, *recipe);
        const QString groupTitle = text(quorvel::title(group));
        QVariantMap row;
        row.insert(QStringLiteral("group"), text(rawValue(group)));
        row.insert(QStringLiteral("title"), groupTitle);
        row.insert(QStringLiteral("icon"), text(quorvel::icon(group)));
        // Checked and modified are independent: a group can be chosen without an edit on the
        // source, or edited and left out.
        row.insert(QStringLiteral("checked"), groups_.contains(group));
        row.insert(QStringLiteral("modified"), modified);
        row.insert(QStringLiteral("help"),
                   modified ? groupTitle + QStringLiteral(" is modified on the source photo") : QString());
        list.append(row);
    }
    return list;
}

QString SyncSheetLogic::summaryText() const {
    const auto recipe = sourceRecipe();
    return recipe ? QString::fromStdString(settingsSummary(*recipe, groups_)) : QString();
}

QString SyncSheetLogic::confirmTitle() const {
    if (mode_ == Mode::copy) return QStringLiteral("Copy");
    const int n = otherCount();
    return QStringLiteral("Sync ") + QString::number(n) + QStringLiteral(" Photo") +
           (n == 1 ? QString() : QStringLiteral("s"));
}

// Copying needs only a choice, as it does not depend on the targets. Syncing also needs another
// photo: with just the active one selected, the button stays disabled.
bool SyncSheetLogic::confirmEnabled() const {
    if (groups_.empty()) return false;
    return mode_ == Mode::copy || otherCount() > 0;
}

// An equal set is dropped silently, so pressing the same quick choice twice emits changed only
// once.
void SyncSheetLogic::setGroups(SyncGroupSet groups) {
    if (groups == groups_) return;
    groups_ = std::move(groups);
    emit changed();
}

void SyncSheetLogic::chooseAll() { setGroups(SyncGroupSet(kAllSyncGroups.begin(), kAllSyncGroups.end())); }

void SyncSheetLogic::chooseNone() { setGroups({}); }

void SyncSheetLogic::chooseLookOnly() { setGroups(defaultSyncGroups()); }

void SyncSheetLogic::chooseModifiedOnly() {
    // Stays empty without a source or an edit, which clears the choice and so disables confirming.
    SyncGroupSet modified;
    if (const auto recipe = sourceRecipe()) {
        for (const SyncGroup group : kAllSyncGroups)
            if (holdsEdit(group, *recipe)) modified.insert(group);
    }
    setGroups(std::move(modified));
}

void SyncSheetLogic::toggle(SyncGroup group) {
    SyncGroupSet next = groups_;
    // Erasing returns how many entries went: 0 means the group was not chosen, so it is added
    // instead. This happens on a copy, so that setGroups() can still compare it with the old set.
    if (!next.erase(group)) next.insert(group);
    setGroups(std::move(next));
}

void SyncSheetLogic::toggle(const QString& group) {
    if (const auto value = syncGroupFromRaw(group.toStdString())) toggle(*value);
}

void SyncSheetLogic::apply() {
    if (!confirmEnabled()) return;
    SyncSheetCalls calls;
    if (calls_) {
        // Replaced calls are taken as a whole: apart from dismiss, a function left empty is
        // skipped below and not filled in from the model.
        calls = *calls_;
    } else if (AppModel* m = appModel()) {
        // The guarded pointer is tested inside each call, so a model destroyed by an earlier step
        // turns the later ones into no-ops.
        QPointer<AppModel> model(m);
        calls.storeGroups = [model](const std::string& names) {
            if (model) model->defaults().setString(kStoredKey, names);
        };
        calls.syncSettings = [model](const SyncGroupSet& groups) {
            if (model) model->syncSettings(groups);
        };
        calls.copySettings = [model](const SyncGroupSet& groups) {
            if (model) model->copySettings(groups);
        };
    }
    // This fallback also covers having neither replaced calls nor a model, so confirming still
    // closes the sheet.
    if (!calls.dismiss) calls.dismiss = [this] { emit dismissRequested(); };
    // A copy: the calls may end this sheet.
    const SyncGroupSet chosen = groups_;
    const Mode mode = mode_;
    if (calls.storeGroups) calls.storeGroups(storedNames(chosen));
    if (mode == Mode::sync && calls.syncSettings) calls.syncSettings(chosen);
    if (mode == Mode::copy && calls.copySettings) calls.copySettings(chosen);
    calls.dismiss();
}

// Sorting makes the text independent of the set's own order, so the same choice is stored as the
// same string.
std::string SyncSheetLogic::storedNames(const SyncGroupSet& groups) {
    std::vector<std::string_view> names;
    for (const SyncGroup group : groups) names.push_back(rawValue(group));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string_view name : names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

SyncGroupSet SyncSheetLogic::restoredGroups(std::string_view text) {
    SyncGroupSet groups;
    std::size_t start = 0;
    // For "x,y" the first comma is at 1, so start becomes 2; the next search finds none and is
    // capped at the length 3, so start becomes 4 and the loop ends. Empty text passes once with an
    // empty piece. Starting exactly at the end is valid for substr.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        if (const auto group = syncGroupFromRaw(piece)) groups.insert(*group);
        start = comma + 1;
    }
    return groups.empty() ? defaultSyncGroups() : groups;
}

}  // namespace quorvel
