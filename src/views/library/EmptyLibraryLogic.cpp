#include "views/library/EmptyLibraryLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

EmptyLibraryLogic::EmptyLibraryLogic(QObject* parent) : QObject(parent) { refresh(); }

QObject* EmptyLibraryLogic::model() const { return model_; }

void EmptyLibraryLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (appModel) connections_.push_back(connect(appModel, &AppModel::changed, this, &EmptyLibraryLogic::refresh));
    emit modelChanged();
    refresh();
}

void EmptyLibraryLogic::refresh() {
    const bool empty = !model_ || model_->catalog().photos().empty();
    EmptyLibraryTexts texts = textsFor(empty, model_ ? model_->filter() : LibraryFilter{});
    if (texts == texts_ && !map_.isEmpty()) return;
    texts_ = std::move(texts);
    map_ = QVariantMap{
        {QStringLiteral("firstRoll"), texts_.state == EmptyLibraryState::firstRoll},
        {QStringLiteral("title"), QString::fromStdString(texts_.title)},
        {QStringLiteral("explanation"), QString::fromStdString(texts_.explanation)},
        {QStringLiteral("buttonTitle"), QString::fromStdString(texts_.buttonTitle)},
        {QStringLiteral("prominent"), texts_.button == EmptyLibraryButton::importPhotos},
    };
    emit textsChanged();
}

void EmptyLibraryLogic::press() {
    if (!model_) return;
    // Decided from the model as it stands at the press, not from the last refresh.
    const EmptyLibraryTexts now = textsFor(model_->catalog().photos().empty(), model_->filter());
    switch (now.button) {
        case EmptyLibraryButton::none: return;
        case EmptyLibraryButton::importPhotos: model_->chooseImportFiles(); return;
        case EmptyLibraryButton::clearFilters: model_->setFilter(LibraryFilter{}); return;
    }
}

bool EmptyLibraryLogic::hasCriterion(const LibraryFilter& f) {
    return !f.text.empty() || f.minimumRating > 0 || f.flag.has_value() || f.colorLabel.has_value() || f.rawOnly ||
           f.unratedOnly || f.uneditedOnly;
}

EmptyLibraryTexts EmptyLibraryLogic::textsFor(bool libraryEmpty, const LibraryFilter& filter) {
    EmptyLibraryTexts t;
    if (libraryEmpty) {
        t.state = EmptyLibraryState::firstRoll;
        t.title = "Load your first roll";
        t.explanation = "Insert a memory card, connect a camera or iPhone, or drop a folder of RAW files here.";
        t.button = EmptyLibraryButton::importPhotos;
        t.buttonTitle = "Import Photos\u2026";
    } else {
        t.state = EmptyLibraryState::nothingMatches;
        t.title = "Nothing matches";
        t.explanation = "No photos match the current source and filters.";
        if (hasCriterion(filter)) {
            t.button = EmptyLibraryButton::clearFilters;
            t.buttonTitle = "Clear Filters";
        }
    }
    return t;
}

}  // namespace quorvel
