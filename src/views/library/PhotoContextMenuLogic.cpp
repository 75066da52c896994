/*
 * Backs the QML context menu of one clicked photo. open reads the model into menu_, a snapshot
 * that fills the entry lists and against which trigger checks a key; run then builds a command
 * context and executes the command by name. The rating, flag and label entries take the same route
 * through run, while films, presets and collections go straight to the model or its catalog. Those
 * read the targets when an entry is chosen, not when the menu opens.
 */
#include "views/library/PhotoContextMenuLogic.hpp"

#include <QQmlEngine>
#include <QVariantMap>

#include <iterator>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/controls/Commands.hpp"
#include "views/library/PhotoDesktopActions.hpp"

namespace quorvel {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

QStringList qtList(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& text : texts) out.push_back(qt(text));
    return out;
}

const char* kindName(ContextMenuItem::Kind kind) {
    switch (kind) {
        case ContextMenuItem::Kind::button: return "button";
        case ContextMenuItem::Kind::divider: return "divider";
        case ContextMenuItem::Kind::submenu: return "submenu";
    }
    return "button";
}

}  // namespace

PhotoContextMenuLogic::PhotoContextMenuLogic(QObject* parent) : QObject(parent) {}

QObject* PhotoContextMenuLogic::model() const { return model_; }

void PhotoContextMenuLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    emit modelChanged();
}

QString PhotoContextMenuLogic::photoID() const { return photoID_ ? qt(photoID_->text()) : QString(); }

void PhotoContextMenuLogic::setPhotoID(const QString& id) {
    // Text that is no UUID clears the id; takeClick then does nothing and open gives an empty
    // menu.
    const auto parsed = Uuid::parse(id.toStdString());
    if (parsed == photoID_) return;
    photoID_ = parsed;
    emit photoIDChanged();
}

QVariantList PhotoContextMenuLogic::filmEntries() { return menuEntryItems(ContextMenuModel::filmEntries()); }
QStringList PhotoContextMenuLogic::ratingEntries() { return qtList(ContextMenuModel::ratingTitles()); }
QStringList PhotoContextMenuLogic::flagEntries() { return qtList(ContextMenuModel::flagTitles()); }
QStringList PhotoContextMenuLogic::labelEntries() { return qtList(ContextMenuModel::labelTitles()); }

void PhotoContextMenuLogic::takeClick() {
    if (model_ && photoID_) model_->selectForMenu(*photoID_);
}

void PhotoContextMenuLogic::open() {
    // Emptied first, so that without a model or photo the menu opens with no entries instead of
    // the previous photo's; opened is emitted either way.
    menu_.reset();
    entries_.clear();
    presetItems_.clear();
    collectionEntries_.clear();
    if (model_ && photoID_) {
        menu_.emplace(ContextMenuState::read(*model_, *photoID_));
        for (const ContextMenuItem& item : menu_->items())
            entries_.push_back(QVariantMap{{"key", qt(item.key)},
                                           {"kind", kindName(item.kind)},
                                           {"title", qt(item.title)},
                                           {"shown", item.shown},
                                           {"enabled", item.enabled},
                                           {"destructive", item.destructive}});
        presetItems_ = presetMenuItems(menu_->presetSections());
        collectionEntries_ = menuEntryItems(menu_->collectionEntries());
    }
    emit opened();
}

void PhotoContextMenuLogic::trigger(const QString& key) {
    if (!model_ || !menu_) return;
    const std::string name = key.toStdString();
    const ContextMenuItem* chosen = nullptr;
    for (const ContextMenuItem& item : menu_->items())
        if (item.key == name && item.kind == ContextMenuItem::Kind::button) chosen = &item;
    // The key comes from outside, so hidden and disabled items are refused here as well; dividers
    // and submenus were already passed over by the kind test.
    if (!chosen || !chosen->shown || !chosen->enabled) return;
    // Photo items act on the clicked photo, batch items on the targets as they are now.
    run(chosen->key);
}

void PhotoContextMenuLogic::run(const std::string& command) {
    // Callers must check model_ first; it is dereferenced here without a test.
    CommandContext context = CommandContext::of(*model_);
    if (menu_) {
        // Taken from the snapshot rather than photoID_, so the command acts on the photo the menu
        // was opened for even if photoID_ has changed since.
        context.photo = menu_->photoID();
        context.collection = menu_->sourceCollection();
    }
    PhotoDesktopActions* actions = PhotoDesktopActions::of(*this, desktop_);
    // Without desktop actions the two hooks keep whatever the context came with.
    if (actions) {
        context.hooks.copyFilmCardLink = actions->copyFilmCardLink;
        context.hooks.revealOriginal = actions->revealOriginal;
    }
    runCommand(command, context);
}

void PhotoContextMenuLogic::applyFilm(const QString& look) {
    if (!model_) return;
    const auto chosen = photoLookFromRaw(look.toStdString());
    // Refuses a name that matches no look, and the automatic look, which is not applied through
    // this entry.
    if (!chosen || *chosen == PhotoLook::auto_) return;
    const std::vector<Uuid> targets = model_->targetIDs();
    if (!targets.empty()) model_->applyLookToPhotos(*chosen, targets);
}

void PhotoContextMenuLogic::applyPreset(const QString& id, bool user) {
    if (model_) applyPresetEntry(*model_, id.toStdString(), user, model_->targetIDs());
}

void PhotoContextMenuLogic::setRating(int rating) {
    // The number becomes part of the command name: a rating of 3 runs "rating3", and 0 runs
    // "rating0".
    if (model_ && rating >= 0 && rating <= 5) run("rating" + std::to_string(rating));
}

void PhotoContextMenuLogic::setFlag(int flag) {
    // The position is the flag number: 0 runs unflag, 1 pick, 2 reject. Reordering the names would
    // change what each entry does.
    static constexpr const char* kFlags[] = {"unflag", "pick", "reject"};
    if (model_ && flag >= 0 && flag <= 2) run(kFlags[flag]);
}

void PhotoContextMenuLogic::setColorLabel(int label) {
    static constexpr const char* kLabels[] = {"labelNone", "labelRed", "labelYellow",
                                              "labelGreen", "labelBlue", "labelPurple"};
    // The bound follows the array, so a name added at the end extends the accepted range; label 3
    // runs labelGreen.
    if (model_ && label >= 0 && label < static_cast<int>(std::size(kLabels))) run(kLabels[label]);
}

void PhotoContextMenuLogic::addToCollection(const QString& collectionID) {
    if (!model_) return;
    const auto collection = Uuid::parse(collectionID.toStdString());
    const std::vector<Uuid> targets = model_->targetIDs();
    // A malformed collection id or an empty target list leaves the catalog untouched.
    if (collection && !targets.empty()) model_->catalog().addPhotosToCollection(targets, *collection);
}

void PhotoContextMenuLogic::newCollection() {
    if (!model_) return;
    // With no target the collection starts empty: the user still asked for one.
    const std::vector<Uuid> targets = model_->targetIDs();
    const auto created =
        model_->catalog().createCollection(std::string(ContextMenuModel::kNewCollectionName), targets, std::nullopt);
    // Switches the library to the new collection; when creation fails, the current source stays.
    if (created) model_->setSource(LibrarySource::collection(created->id));
}

}  // namespace quorvel
