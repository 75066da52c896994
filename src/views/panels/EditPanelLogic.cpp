#include "views/panels/EditPanelLogic.hpp"

#include <QVariantMap>

#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

namespace {

const QString kCopy = QStringLiteral("Copy Settings…");
const QString kPaste = QStringLiteral("Paste Settings");
const QString kSync = QStringLiteral("Sync Settings…");
const QString kAutoFilm = QStringLiteral("Auto Film");
const QString kVirtualCopy = QStringLiteral("Create Virtual Copy");
const QString kResetAll = QStringLiteral("Reset All Edits");

}  // namespace

EditPanelLogic::EditPanelLogic(QObject* parent) : QObject(parent) {}

EditPanelLogic::~EditPanelLogic() = default;

QObject* EditPanelLogic::modelObject() const { return model_.data(); }

void EditPanelLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void EditPanelLogic::setModel(AppModel* model) {
    if (model_ == model) return;
    disconnect(modelConnection_);
    model_ = model;
    if (model) modelConnection_ = connect(model, &AppModel::changed, this, &EditPanelLogic::refresh);
    refresh();
}

QObject* EditPanelLogic::activePhotoObject() const { return photo_.data(); }

void EditPanelLogic::setActivePhotoObject(QObject* photo) { setActivePhoto(qobject_cast<ActivePhoto*>(photo)); }

void EditPanelLogic::setActivePhoto(ActivePhoto* photo) {
    if (photo_ == photo) return;
    disconnect(photoConnection_);
    photo_ = photo;
    if (photo) photoConnection_ = connect(photo, &ActivePhoto::photoChanged, this, &EditPanelLogic::announce);
    refresh();
}

bool EditPanelLogic::hasPhoto() const { return photo_ && photo_->present(); }

QString EditPanelLogic::infoLine() const {
    if (!hasPhoto()) return {};
    const CatalogPhoto& photo = *photo_->photo();
    const std::string summary = photo.info.exposureSummary();
    return QString::fromStdString(summary.empty() ? photo.filename : summary);
}

bool EditPanelLogic::showsAutoSync() const { return model_ && model_->targetCount() >= 2; }

bool EditPanelLogic::autoSync() const { return model_ && model_->autoSync(); }

void EditPanelLogic::setAutoSync(bool on) {
    if (model_ && model_->autoSync() != on) model_->setAutoSync(on);
}

QString EditPanelLogic::autoSyncLabel() const {
    const QString count = QString::number(model_ ? model_->targetCount() : 0);
    return (autoSync() ? QStringLiteral("Auto Sync on · ") : QStringLiteral("Auto Sync to ")) + count +
           QStringLiteral(" selected");
}

bool EditPanelLogic::hasImportCard() const { return hasPhoto() && photo_->photo()->importAnalysis.has_value(); }

QString EditPanelLogic::importCardTitle() const {
    if (!hasImportCard()) return {};
    const std::string& id = photo_->photo()->importAnalysis->presetID;
    const ProfessionalPreset* preset = ProfessionalPreset::preset(id);
    return QStringLiteral("Smart Import · ") + QString::fromStdString(preset ? preset->name : id);
}

QString EditPanelLogic::importSummary() const {
    return hasImportCard() ? QString::fromStdString(photo_->photo()->importAnalysis->summary) : QString();
}

bool EditPanelLogic::importHasPeople() const { return hasImportCard() && photo_->photo()->importAnalysis->hasPeople; }

bool EditPanelLogic::isEnabled(const QString& entry) const {
    if (entry == kPaste) return model_ && model_->clipboard().has_value();
    if (entry == kSync) return model_ && model_->targetCount() >= 2;
    return entry == kCopy || entry == kAutoFilm || entry == kVirtualCopy || entry == kResetAll;
}

QVariantList EditPanelLogic::menuEntries() const {
    QVariantList entries;
    for (const QString& text : {kCopy, kPaste, kSync, QString(), kAutoFilm, kVirtualCopy, QString(), kResetAll}) {
        entries.append(QVariantMap{{QStringLiteral("text"), text},
                                   {QStringLiteral("enabled"), !text.isEmpty() && isEnabled(text)},
                                   {QStringLiteral("destructive"), text == kResetAll}});
    }
    return entries;
}

void EditPanelLogic::menuOpened() {
    menuPhoto_.reset();
    if (hasPhoto()) menuPhoto_ = photo_->photo()->id;
}

void EditPanelLogic::choose(const QString& entry) {
    if (!model_ || !menuPhoto_ || !isEnabled(entry)) return;
    // The menu's photo must still be the one shown.
    const Uuid id = *menuPhoto_;
    if (model_->activeID() != id || !model_->catalog().photo(id)) return;
    if (entry == kCopy) {
        model_->setShowCopySettings(true);
    } else if (entry == kPaste) {
        if (const auto& clipboard = model_->clipboard()) model_->pasteSettings(*clipboard, model_->targetIDs());
    } else if (entry == kSync) {
        model_->setShowSync(true);
    } else if (entry == kAutoFilm) {
        model_->autoChooseFilms(std::vector<Uuid>{id});
    } else if (entry == kVirtualCopy) {
        model_->createVirtualCopy();
    } else if (entry == kResetAll) {
        model_->resetRecipes({id});
    }
}

void EditPanelLogic::refresh() {
    EditToolList docked;
    if (model_) {
        for (EditTool tool : model_->toolOrder())
            if (!model_->undocked().contains(tool)) docked.push_back(tool);
    }
    docked_.update(docked);
    announce();
}

void EditPanelLogic::announce() {
    emit changed();
    auto menu = menuEntries();
    if (menu == lastMenu_) return;
    lastMenu_ = std::move(menu);
    emit menuChanged();
}

}  // namespace quorvel
