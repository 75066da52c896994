/*
 * Answers what the edit view should show by asking the model afresh on each read, with no result
 * cached. One changed signal covers all the derived properties; it is raised when the model, the
 * session's mode or its canvas tool changes, and when the model itself is replaced. libraryEmpty
 * selects the empty state's message, button title, symbol and click action, which keeps the four
 * in step.
 */
#include "views/editor/EditViewState.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

EditViewState::EditViewState(QObject* parent) : QObject(parent) {}

QObject* EditViewState::model() const { return model_; }

// The property accepts any QObject. One of another type, or one already destroyed, gives null
// here, and the getters then answer as they do without a model.
AppModel* EditViewState::appModel() const { return qobject_cast<AppModel*>(model_.data()); }

void EditViewState::setModel(QObject* model) {
    if (model == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (AppModel* m = appModel()) {
        connect(m, &AppModel::changed, this, &EditViewState::changed);
        // The session state is a separate object with its own signals, and lookBarShown depends on
        // both of these.
        connect(m->editState(), &EditSessionState::aiModeChanged, this, &EditViewState::changed);
        connect(m->editState(), &EditSessionState::canvasToolChanged, this, &EditViewState::changed);
    }
    emit modelChanged();
    emit changed();
}

bool EditViewState::hasActivePhoto() const {
    const AppModel* m = appModel();
    return m && m->catalog().photo(m->activeID()).has_value();
}

QString EditViewState::activePhotoID() const {
    // hasActivePhoto goes first because it rules out the null model that the next expression
    // dereferences.
    return hasActivePhoto() ? QString::fromStdString(appModel()->activeID()->text()) : QString();
}

bool EditViewState::lookBarShown() const {
    const AppModel* m = appModel();
    return m && m->editState()->aiMode() && m->editState()->canvasTool() != ActiveEditCanvasTool::crop;
}

bool EditViewState::libraryEmpty() const {
    const AppModel* m = appModel();
    // No model counts as an empty library, so the import texts show, though a click then does
    // nothing.
    return !m || m->catalog().photos().empty();
}

QString EditViewState::emptyMessage() const {
    return libraryEmpty() ? QStringLiteral("Import RAW or HEIF photographs to begin developing in the editor.")
                          : QStringLiteral("Choose a frame from the filmstrip below or return to the contact sheet.");
}

QString EditViewState::emptyButtonTitle() const {
    return libraryEmpty() ? QStringLiteral("Import Photos…") : QStringLiteral("Open Library (G)");
}

QString EditViewState::emptyButtonSymbol() const {
    return libraryEmpty() ? QStringLiteral("square.and.arrow.down") : QStringLiteral("square.grid.3x3");
}

void EditViewState::emptyButtonClicked() {
    AppModel* m = appModel();
    if (!m) return;
    if (libraryEmpty()) {
        m->chooseImportFiles();
    } else {
        m->setWorkspace(Workspace::library);
    }
}

}  // namespace quorvel
