/*
 * Decides what the photo area says when it has nothing to show, and what its one button does.
 * refresh() reduces the model to two facts, whether the library is empty and the current filter,
 * and textsFor() turns them into texts without touching the model. The result is held twice, as a
 * struct for C++ and as a map for QML, and both are replaced together before textsChanged goes
 * out. press() runs the same decision again and acts on the button it yields.
 */
#include "views/library/EmptyLibraryLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

EmptyLibraryLogic::EmptyLibraryLogic(QObject* parent) : ModelWatcher({&AppModel::changed}, parent) { refresh(); }

void EmptyLibraryLogic::refresh() {
    const bool empty = !appModel() || appModel()->catalog().photos().empty();
    EmptyLibraryTexts texts = textsFor(empty, appModel() ? appModel()->filter() : LibraryFilter{});
    // Equal texts emit nothing, so a model change that alters no wording leaves the bindings
    // alone; the empty-map test lets the first call fill the map regardless.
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
    if (!appModel()) return;
    // Decided from the model as it stands at the press, not from the last refresh.
    const EmptyLibraryTexts now = textsFor(appModel()->catalog().photos().empty(), appModel()->filter());
    switch (now.button) {
        case EmptyLibraryButton::none: return;
        case EmptyLibraryButton::importPhotos: appModel()->chooseImportFiles(); return;
        // Writes a wholly default filter, so the search text goes too, unlike the filter bar's
        // "all" press, which keeps it.
        case EmptyLibraryButton::clearFilters: appModel()->setFilter(LibraryFilter{}); return;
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
        // With no criterion set, button and title keep their defaults: photos exist, but there is
        // no filter to clear.
        if (hasCriterion(filter)) {
            t.button = EmptyLibraryButton::clearFilters;
            t.buttonTitle = "Clear Filters";
        }
    }
    return t;
}

}  // namespace quorvel
