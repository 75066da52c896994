/*
 * Keeps the info panel in step with the app model. Model and catalog signals lead to a refresh,
 * which looks up the active photo, rebuilds the panel's values, asks the loader for a histogram
 * and then emits one change signal for all the values. The histogram arrives later through the
 * loader's callback and has its own signal.
 */
#include "views/library/InfoPanelState.hpp"

#include <QDir>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

InfoPanelState::InfoPanelState(QObject* parent) : QObject(parent) {}

InfoPanelState::~InfoPanelState() = default;

QObject* InfoPanelState::model() const { return model_.data(); }

void InfoPanelState::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) return;
    // The old model's signals, the catalog connection and the loader go before the new model is
    // stored, so nothing from the old model can refresh this object afterwards.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    connections_.clear();
    loader_.reset();
    model_ = appModel;
    photo_.reset();
    // Together with the version of 0 this marks the next refresh as the first appearance for this
    // model.
    appeared_ = false;
    activeThumbVersion_ = 0;
    if (appModel) {
        // The factory is read only here, so setting it later has no effect until another model is
        // set.
        loader_ = std::make_unique<InfoHistogramLoader>(makeHistogramServices ? makeHistogramServices(*appModel)
                                                                              : standardInfoHistogramServices(appModel->executor()));
        loader_->onChanged = [this] { emit histogramChanged(); };
        connect(appModel, &AppModel::changed, this, &InfoPanelState::refresh);
        connections_.push_back(appModel->catalog().propertyDidChange.connect([this](CatalogProperty property) {
            // Thumbnail versions take the narrower path, which refreshes only when the active
            // photo's own version moved.
            if (property == CatalogProperty::thumbnailVersions) versionsChanged();
            else refresh();
        }));
        connect(appModel, &QObject::destroyed, this, [this] {
            connections_.clear();
            loader_.reset();
        });
    }
    emit modelChanged();
    refresh();
}

QString InfoPanelState::photoID() const { return photo_ ? QString::fromStdString(photo_->text()) : QString(); }

QVariant InfoPanelState::histogramVariant() const {
    return hasHistogram() ? QVariant::fromValue(*loader_->histogram()) : QVariant();
}

QVariantList InfoPanelState::rows() const {
    QVariantList out;
    for (const InfoPanelRow& row : logic_.rows)
        out.append(QVariantMap{{QStringLiteral("title"), row.title},
                               {QStringLiteral("value"), row.value},
                               {QStringLiteral("monospaced"), row.monospaced}});
    return out;
}

void InfoPanelState::versionsChanged() {
    // Without a shown photo there is no version to compare; the next change of photo fetches it.
    if (!model_ || !photo_) return;
    // Consecutive equal values are dropped.
    const int version = model_->catalog().thumbnailVersion(*photo_);
    if (version != activeThumbVersion_) {
        activeThumbVersion_ = version;
        refresh();
    }
}

void InfoPanelState::refresh() {
    if (!model_) {
        logic_ = InfoPanelLogic(std::nullopt, false, QString());
        emit changed();
        return;
    }
    Catalog& catalog = model_->catalog();
    const std::optional<Uuid> active = model_->activeID();
    std::optional<CatalogPhoto> photo = active ? catalog.photo(*active) : std::nullopt;
    const std::optional<Uuid> id = photo ? std::optional<Uuid>(photo->id) : std::nullopt;
    // On a first appearance with a photo the stored version stays 0, and the maximum taken below
    // makes up for it: with catalog version 3 the request uses 3. A later version signal then
    // stores 3 and refreshes, but the key is unchanged and nothing is read again.
    if (id != photo_) {
        // A change of photo (not the first appearance) takes the new photo's catalog version.
        if (appeared_ && id) activeThumbVersion_ = catalog.thumbnailVersion(*id);
        photo_ = id;
    }
    // Set even when no photo is active, so a photo chosen after an empty start counts as a change.
    appeared_ = true;
    const bool missing = photo && catalog.missingIDs().contains(photo->id);
    logic_ = InfoPanelLogic(photo, missing, QDir::homePath());
    // Runs on every refresh; the loader ignores a key it already has. With no photo nothing is
    // requested, and the loader keeps its last key and histogram.
    if (photo && loader_) {
        const int thumbVersion = std::max(activeThumbVersion_, catalog.thumbnailVersion(photo->id));
        loader_->request(photo->id, thumbVersion, catalog.libraryURL() / "Thumbnails" / (photo->id.text() + ".jpg"),
                         photo->path);
    }
    emit changed();
}

void InfoPanelState::reveal() {
    // The state is checked again here because a call from QML need not come from an enabled
    // button.
    if (!model_ || !photo_ || !logic_.revealEnabled) return;
    if (PhotoDesktopActions* actions = PhotoDesktopActions::of(*this, desktop_); actions && actions->revealOriginal)
        actions->revealOriginal(*photo_);
}

void InfoPanelState::relink() {
    if (model_ && photo_ && logic_.relinkShown) model_->relinkPhoto(*photo_);
}

}  // namespace quorvel
