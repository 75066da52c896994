/*
 * Reduces the app model's state to four display values for QML. Each connection made in setModel
 * leads to the same refresh, which recomputes all the values and passes each through store, so a
 * burst of model signals reaches QML only where a value differs. Without a model the values are
 * those of an empty library.
 */
#include "views/library/LibraryDetail.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"

namespace quorvel {

namespace {

QString contentName(LibraryViewMode mode) {
    switch (mode) {
        case LibraryViewMode::grid: return QStringLiteral("grid");
        case LibraryViewMode::loupe: return QStringLiteral("loupe");
        case LibraryViewMode::compare: return QStringLiteral("compare");
        case LibraryViewMode::survey: return QStringLiteral("survey");
    }
    // Reached only by a value outside the enumerators; with no default case above, compilers can
    // still warn when a mode is added without a name.
    return QStringLiteral("grid");
}

template <typename T>
bool store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

LibraryDetail::LibraryDetail(QObject* parent) : QObject(parent) {}

QObject* LibraryDetail::model() const { return model_.data(); }

void LibraryDetail::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) return;
    if (model_ != nullptr) {
        disconnect(model_, nullptr, this, nullptr);
        // The grid state is a sender of its own; without this line a replaced model's view mode
        // would still trigger refresh.
        disconnect(model_->gridState(), nullptr, this, nullptr);
    }
    model_ = appModel;
    if (appModel != nullptr) {
        connect(appModel, &AppModel::changed, this, &LibraryDetail::refresh);
        connect(appModel, &AppModel::visibleCountChanged, this, &LibraryDetail::refresh);
        connect(appModel, &AppModel::selectedCountChanged, this, &LibraryDetail::refresh);
        connect(appModel->gridState(), &GridViewState::viewModeChanged, this, &LibraryDetail::refresh);
    }
    refresh();
    emit modelChanged();
}

void LibraryDetail::refresh() {
    const int visible = model_ ? model_->visibleCount() : 0;
    // A null model gives visible 0, so this test also keeps the right-hand side from dereferencing
    // model_.
    const QString content = visible == 0 ? QStringLiteral("empty") : contentName(model_->gridState()->viewMode());
    const bool banner = model_ && (model_->cullProgress().has_value() || model_->cullSummary().has_value());
    const bool batchBar = model_ && model_->selectedCount() >= 2;
    if (store(visibleCount_, visible)) emit visibleCountChanged();
    if (store(content_, content)) emit contentChanged();
    if (store(showsBanner_, banner)) emit showsBannerChanged();
    if (store(batchBarShown_, batchBar)) emit batchBarShownChanged();
}

}  // namespace quorvel
