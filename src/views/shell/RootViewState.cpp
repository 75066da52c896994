/*
 * Derives the root view's properties from the model on each read and keeps only the sidebar's
 * visibility and the last workspace itself. The model's changed signal reaches modelDidChange(),
 * which adjusts the sidebar if the workspace switched and then emits refreshed, so QML reads the
 * derived properties again. Actions go the other way, straight into the model, and getters and
 * actions alike cope with having no model.
 */
#include "views/shell/RootViewState.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/shell/DropImport.hpp"
#include "views/shell/RemoveConfirmation.hpp"

namespace quorvel {

RootViewState::RootViewState(QObject* parent) : QObject(parent) {}

// Disconnected here while the members that modelDidChange() uses still exist; the base class would
// drop the connection only after they are destroyed.
RootViewState::~RootViewState() { QObject::disconnect(connection_); }

QObject* RootViewState::model() const { return model_.data(); }

void RootViewState::setModel(QObject* model) {
    // An object of another type casts to null, so it detaches the current model just as passing
    // null does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    QObject::disconnect(connection_);
    model_ = appModel;
    // The workspace the view starts on collapses nothing; only later changes do.
    lastWorkspace_ = model_ ? std::optional(model_->workspace()) : std::nullopt;
    if (model_) connection_ = connect(model_, &AppModel::changed, this, &RootViewState::modelDidChange);
    emit modelChanged();
    emit refreshed();
}

void RootViewState::modelDidChange() {
    if (!model_) return;
    const Workspace workspace = model_->workspace();
    // changed also arrives for other reasons than a workspace switch. Comparing first keeps the
    // user's choice: a sidebar reopened in the edit workspace stays open until the workspace
    // changes again.
    if (lastWorkspace_ != workspace) {
        lastWorkspace_ = workspace;
        setSidebarVisible(workspace != Workspace::edit);
    }
    emit refreshed();
}

bool RootViewState::editWorkspace() const { return model_ && model_->workspace() == Workspace::edit; }

void RootViewState::setSidebarVisible(bool visible) {
    if (visible == sidebarVisible_) return;
    sidebarVisible_ = visible;
    emit sidebarVisibleChanged();
}

bool RootViewState::importShown() const { return model_ && model_->importSource().has_value(); }

QString RootViewState::importSourceID() const {
    return importShown() ? QString::fromStdString(model_->importSource()->id()) : QString();
}

namespace {

// Runs afresh for each of the three properties below, so title, Trash choice and message follow
// the current targets. Without a model the target list is empty and the lookup is never called.
RemoveConfirmation confirmationFor(AppModel* model) {
    if (!model) return RemoveConfirmation::make({}, [](const Uuid&) { return std::optional<RemoveConfirmation::Target>(); });
    return RemoveConfirmation::make(model->targetIDs(), model->catalog());
}

}  // namespace

QString RootViewState::removeTitle() const { return QString::fromStdString(confirmationFor(model_).title); }
bool RootViewState::removeOffersTrash() const { return confirmationFor(model_).offersTrash; }
QString RootViewState::removeMessage() const { return QString::fromStdString(confirmationFor(model_).message); }

bool RootViewState::libraryAlertShown() const { return model_ && model_->catalog().errorMessage().has_value(); }

QString RootViewState::libraryError() const {
    if (!libraryAlertShown()) return {};
    return QString::fromStdString(*model_->catalog().errorMessage());
}

void RootViewState::dismissImport() {
    // Does nothing when no source is set, so a second dismissal of the same sheet leaves the model
    // alone.
    if (model_ && model_->importSource()) model_->setImportSource(std::nullopt);
}

void RootViewState::confirmRemoval(bool moveLibraryCopiesToTrash) {
    if (!model_) return;
    model_->removeFromLibrary(moveLibraryCopiesToTrash);
    model_->setConfirmRemove(false);
}

void RootViewState::clearLibraryError() {
    if (model_ && model_->catalog().errorMessage()) model_->catalog().setErrorMessage(std::nullopt);
}

bool RootViewState::drop(const QList<QUrl>& urls, const QString& text) {
    auto locations = dropImportLocations(urls, text);
    if (model_ && !locations.empty()) model_->setImportSource(ImportSource::files(std::move(locations)));
    return true;
}

QStringList RootViewState::targetIDs() const {
    QStringList ids;
    if (!model_) return ids;
    for (const Uuid& id : model_->targetIDs()) ids.append(QString::fromStdString(id.text()));
    return ids;
}

}  // namespace quorvel
