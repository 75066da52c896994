#include "views/library/PhotoContextMenuLogic.hpp"

#include <QQmlEngine>
#include <QVariantMap>

#include <string>
#include <unordered_set>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/style/ModelFlag.hpp"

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

bool PhotoContextMenuLogic::photoInLibrary() const {
    return model_ && photoID_ && model_->catalog().photo(*photoID_).has_value();
}

void PhotoContextMenuLogic::trigger(const QString& key) {
    if (!model_ || !menu_) return;
    const std::string name = key.toStdString();
    const ContextMenuItem* chosen = nullptr;
    for (const ContextMenuItem& item : menu_->items())
        if (item.key == name && item.kind == ContextMenuItem::Kind::button) chosen = &item;
    if (!chosen || !chosen->shown || !chosen->enabled) return;

    AppModel& model = *model_;
    const Uuid photo = menu_->photoID();
    using E = ContextMenuEntry;
    switch (chosen->entry) {
        // Photo items: the clicked photo, while the library holds it.
        case E::edit:
            if (photoInLibrary()) model.openInEditor(photo);
            return;
        case E::relinkOriginal:
            if (photoInLibrary()) model.relinkPhoto(photo);
            return;
        case E::copySettings:
            if (!photoInLibrary()) return;
            model.setActiveID(photo);
            setModelFlag(model, "showCopySettings");
            return;
        case E::createVirtualCopy:
            if (!photoInLibrary()) return;
            model.setActiveID(photo);
            model.createVirtualCopy();
            return;
        case E::copyFilmCardLink:
            if (!photoInLibrary()) return;
            model.setActiveID(photo);
            if (PhotoDesktopActions* actions = PhotoDesktopActions::of(*this, desktop_);
                actions && actions->copyFilmCardLink)
                actions->copyFilmCardLink();
            return;
        case E::showOriginal:
            if (!photoInLibrary()) return;
            if (PhotoDesktopActions* actions = PhotoDesktopActions::of(*this, desktop_);
                actions && actions->revealOriginal)
                actions->revealOriginal(photo);
            return;
        default: break;
    }

    // Batch items: the targets as they are now; none change nothing.
    const std::vector<Uuid> targets = model.targetIDs();
    if (targets.empty()) return;
    switch (chosen->entry) {
        case E::autoFilm: model.autoChooseFilms(targets); return;
        case E::aiCull: model.startAICull(targets); return;
        case E::pasteSettings:
            if (const auto clipboard = model.clipboard()) model.pasteSettings(*clipboard, targets);
            return;
        case E::syncSettings: setModelFlag(model, "showSync"); return;
        case E::resetEdits: model.resetRecipes(targets); return;
        case E::removeFromCollection:
            if (const auto collection = menu_->sourceCollection())
                model.catalog().removePhotosFromCollection(std::unordered_set<Uuid>(targets.begin(), targets.end()),
                                                           *collection);
            return;
        case E::exportPhotos: setModelFlag(model, "showExport"); return;
        case E::removeFromLibrary: setModelFlag(model, "confirmRemove"); return;
        default: return;
    }
}

void PhotoContextMenuLogic::applyFilm(const QString& look) {
    if (!model_) return;
    const auto chosen = photoLookFromRaw(look.toStdString());
    if (!chosen || *chosen == PhotoLook::auto_) return;
    const std::vector<Uuid> targets = model_->targetIDs();
    if (!targets.empty()) model_->applyLookToPhotos(*chosen, targets);
}

void PhotoContextMenuLogic::applyPreset(const QString& id, bool user) {
    if (model_) applyPresetEntry(*model_, id.toStdString(), user, model_->targetIDs());
}

void PhotoContextMenuLogic::setRating(int rating) {
    if (model_ && rating >= 0 && rating <= 5) model_->setRating(rating);
}

void PhotoContextMenuLogic::setFlag(int flag) {
    static constexpr PhotoFlag kFlags[] = {PhotoFlag::none, PhotoFlag::pick, PhotoFlag::reject};
    if (model_ && flag >= 0 && flag <= 2) model_->setFlag(kFlags[flag]);
}

void PhotoContextMenuLogic::setColorLabel(int label) {
    if (model_ && label >= 0 && label <= static_cast<int>(ColorLabel::purple))
        model_->setColorLabel(static_cast<ColorLabel>(label));
}

void PhotoContextMenuLogic::addToCollection(const QString& collectionID) {
    if (!model_) return;
    const auto collection = Uuid::parse(collectionID.toStdString());
    const std::vector<Uuid> targets = model_->targetIDs();
    if (collection && !targets.empty()) model_->catalog().addPhotosToCollection(targets, *collection);
}

void PhotoContextMenuLogic::newCollection() {
    if (!model_) return;
    // With no target the collection starts empty: the user still asked for one.
    const std::vector<Uuid> targets = model_->targetIDs();
    const auto created =
        model_->catalog().createCollection(std::string(ContextMenuModel::kNewCollectionName), targets, std::nullopt);
    if (created) model_->setSource(LibrarySource::collection(created->id));
}

}  // namespace quorvel
