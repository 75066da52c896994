/*
 * Turns the model's source, filter, sort and grid state into the filter bar's texts, and turns
 * presses back into model writes. refresh() collects the inputs, textsFor() derives the texts from
 * them alone, and textsChanged goes out when the result differs from the last one. trigger() works
 * the other way: it maps an item name to a helper that returns a new filter, or to a setter of the
 * model or its grid state. It does not update the texts itself; they follow when the model's
 * signals bring refresh() round again. The menu lists are built in the order whose positions
 * trigger() takes as its index.
 */
#include "views/library/FilterBarLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/Roll.hpp"
#include "appmodel/SidebarSummaryStore.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/ColorLabelTitle.hpp"

namespace quorvel {

namespace {

QStringList toQt(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& text : texts) out.push_back(QString::fromStdString(text));
    return out;
}

// The star takes several bytes in UTF-8, so it is appended as a string; the std::string
// constructor that repeats a single char could not build this. A count of zero or less gives an
// empty string.
std::string stars(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "\u2605";
    return out;
}

}  // namespace

FilterBarLogic::FilterBarLogic(QObject* parent) : ModelWatcher({&AppModel::changed}, parent) { refresh(); }

// refresh() also reads the grid state and the sidebar's rolls, which have signals of their own, so
// these are watched beside AppModel::changed. A further input taken from another object needs its
// connection here, or the bar may show an old value.
void FilterBarLogic::attached(AppModel& model) {
    GridViewState* grid = model.gridState();
    keep(connect(grid, &GridViewState::viewModeChanged, this, &FilterBarLogic::refresh));
    keep(connect(grid, &GridViewState::showRejectedChanged, this, &FilterBarLogic::refresh));
    keep(connect(model.sidebarSummary(), &SidebarSummaryStore::rollsChanged, this, &FilterBarLogic::refresh));
}

void FilterBarLogic::refresh() {
    FilterBarInputs in;
    if (const AppModel* model = appModel()) {
        in.sourceTitle = sourceTitle(model->source(), model->catalog(), model->sidebarSummary()->rolls());
        in.filter = model->filter();
        in.showRejected = model->gridState()->showRejected();
        in.viewMode = model->gridState()->viewMode();
        in.sort = model->sort();
        in.ascending = model->sortAscending();
    } else {
        // Without a model the bar shows the title of the "all" source, and the other inputs keep
        // the defaults of FilterBarInputs.
        in.sourceTitle = LibrarySource::all().title();
    }
    FilterBarTexts texts = textsFor(in);
    // Compared as structs before the map is built, so changes that leave the bar as it was cost no
    // signal. A field added to FilterBarTexts is compared automatically through the defaulted
    // operator==, but reaches QML only if it is also added to the map below.
    if (texts == texts_ && !map_.isEmpty()) return;
    texts_ = std::move(texts);
    const auto s = [](const std::string& text) { return QVariant(QString::fromStdString(text)); };
    map_ = QVariantMap{
        {QStringLiteral("sourceTitle"), s(texts_.sourceTitle)},
        {QStringLiteral("allOn"), texts_.allOn},
        {QStringLiteral("unflaggedOn"), texts_.unflaggedOn},
        {QStringLiteral("picksOn"), texts_.picksOn},
        {QStringLiteral("ratingOn"), texts_.ratingOn},
        {QStringLiteral("ratingLabel"), s(texts_.ratingLabel)},
        {QStringLiteral("colorOn"), texts_.colorOn},
        {QStringLiteral("colorLabel"), s(texts_.colorLabel)},
        {QStringLiteral("colorSwatch"), texts_.colorSwatch},
        {QStringLiteral("rawOn"), texts_.rawOn},
        {QStringLiteral("showRejectedOn"), texts_.showRejectedOn},
        {QStringLiteral("unratedShown"), texts_.unratedShown},
        {QStringLiteral("uneditedShown"), texts_.uneditedShown},
        {QStringLiteral("viewMode"), texts_.viewMode},
        {QStringLiteral("sizeSliderShown"), texts_.sizeSliderShown},
        {QStringLiteral("sort"), texts_.sort},
        {QStringLiteral("ascending"), texts_.ascending},
        {QStringLiteral("directionLabel"), s(texts_.directionLabel)},
    };
    emit textsChanged();
}

// The index matters to "rating", "color", "sort" and "viewMode" alone; the other items ignore it.
// True means that the item was recognised and its setter called, not that the value changed.
bool FilterBarLogic::trigger(const QString& item, int index) {
    if (!appModel()) return false;
    AppModel& model = *appModel();
    const LibraryFilter& filter = model.filter();
    // The helpers return a changed copy, so the filter is complete before the setter runs and one
    // press makes one write.
    auto write = [&model](LibraryFilter value) {
        model.setFilter(std::move(value));
        return true;
    };
    if (item == QLatin1String("all")) return write(pressed(filter, FilterPress::all));
    if (item == QLatin1String("unflagged")) return write(pressed(filter, FilterPress::unflagged));
    if (item == QLatin1String("picks")) return write(pressed(filter, FilterPress::picks));
    if (item == QLatin1String("raw")) return write(pressed(filter, FilterPress::raw));
    if (item == QLatin1String("clearUnrated")) return write(pressed(filter, FilterPress::clearUnrated));
    if (item == QLatin1String("clearUnedited")) return write(pressed(filter, FilterPress::clearUnedited));
    if (item == QLatin1String("showRejected")) {
        model.gridState()->setShowRejected(!model.gridState()->showRejected());
        return true;
    }
    if (item == QLatin1String("rating")) {
        // Refused here rather than left to the clamp in withMinimumRating(): index 6 returns false
        // and writes nothing, where the clamp would have turned it into 5.
        if (index < 0 || index > 5) return false;
        return write(withMinimumRating(filter, index));
    }
    if (item == QLatin1String("color")) {
        // Zero passes and means any colour; an index beyond purple is refused, where withColor()
        // would have cleared the criterion.
        if (index < 0 || index > static_cast<int>(ColorLabel::purple)) return false;
        return write(withColor(filter, index));
    }
    if (item == QLatin1String("sort")) {
        const auto& sorts = allLibrarySorts();
        // The index is a position in allLibrarySorts(), while texts.sort carries the enum's value.
        // The two agree only while that list keeps the enum's order; the same holds for the view
        // modes below.
        if (index < 0 || index >= static_cast<int>(sorts.size())) return false;
        model.setSort(sorts[static_cast<std::size_t>(index)]);
        return true;
    }
    if (item == QLatin1String("direction")) {
        model.setSortAscending(!model.sortAscending());
        return true;
    }
    if (item == QLatin1String("viewMode")) {
        const auto modes = allLibraryViewModes();
        if (index < 0 || index >= static_cast<int>(modes.size())) return false;
        model.gridState()->setViewMode(modes[static_cast<std::size_t>(index)]);
        return true;
    }
    return false;
}

void FilterBarLogic::setGridSize(double size) {
    // NaN and infinities are dropped, leaving the stored size as it was; finite values are
    // clamped, so 500 is written as 320 and 50 as 120.
    if (appModel() && std::isfinite(size)) appModel()->gridState()->setGridSize(clampedGridSize(size));
}

std::string FilterBarLogic::sourceTitle(const LibrarySource& source, const Catalog& catalog,
                                        const std::vector<Roll>& rolls) {
    // Collections and smart collections are looked up by id at each call, so a rename shows at the
    // next refresh. If the id is not found, the loop ends and the fixed word below it is returned.
    switch (source.kind()) {
        case LibrarySource::Kind::collection:
            for (const auto& collection : catalog.collections())
                if (collection.id == source.id()) return collection.name;
            return "Collection";
        case LibrarySource::Kind::smartCollection:
            for (const auto& collection : catalog.smartCollections())
                if (collection.id == source.id()) return collection.name;
            return "Smart Collection";
        case LibrarySource::Kind::roll: return rollTitle(rolls, source.id());
        default: return source.title();
    }
}

FilterBarTexts FilterBarLogic::textsFor(const FilterBarInputs& in) {
    const LibraryFilter& f = in.filter;
    FilterBarTexts t;
    t.sourceTitle = in.sourceTitle;
    // Compared with a filter that has the same search text and defaults elsewhere, so typing a
    // search leaves "All" lit, while a minimum rating of 1 turns it off.
    t.allOn = f == LibraryFilter{.text = f.text};
    // The flag is optional: an empty one equals neither value here, which keeps "no flag
    // criterion" apart from "unflagged photos only", stored as PhotoFlag::none.
    t.unflaggedOn = f.flag == PhotoFlag::none;
    t.picksOn = f.flag == PhotoFlag::pick;
    t.ratingOn = f.minimumRating > 0;
    t.ratingLabel = ratingLabel(f.minimumRating);
    t.colorOn = f.colorLabel.has_value();
    // A criterion of ColorLabel::none counts as set, so colorOn is true, but it takes the plain
    // "Color" label and no swatch.
    if (f.colorLabel && *f.colorLabel != ColorLabel::none) {
        t.colorLabel = std::string(colorLabelTitle(*f.colorLabel));
        t.colorSwatch = static_cast<int>(*f.colorLabel);
    } else {
        t.colorLabel = "Color";
    }
    t.rawOn = f.rawOnly;
    t.showRejectedOn = in.showRejected;
    t.unratedShown = f.unratedOnly;
    t.uneditedShown = f.uneditedOnly;
    t.viewMode = static_cast<int>(in.viewMode);
    t.sizeSliderShown = in.viewMode == LibraryViewMode::grid;
    t.sort = static_cast<int>(in.sort);
    t.ascending = in.ascending;
    t.directionLabel = directionLabel(in.ascending);
    return t;
}

LibraryFilter FilterBarLogic::pressed(const LibraryFilter& filter, FilterPress press) {
    LibraryFilter out = filter;
    // One optional holds the flag criterion, so the two flag chips exclude each other: pressing
    // "picks" while "unflagged" is on replaces it, and pressing "picks" again empties it.
    auto toggleFlag = [&out](PhotoFlag flag) {
        out.flag = out.flag == flag ? std::nullopt : std::optional<PhotoFlag>(flag);
    };
    switch (press) {
        // Starts from a default filter instead of the copy, so rating, flag, colour and the
        // switches all go and the search text alone stays.
        case FilterPress::all: return LibraryFilter{.text = filter.text};
        case FilterPress::unflagged: toggleFlag(PhotoFlag::none); break;
        case FilterPress::picks: toggleFlag(PhotoFlag::pick); break;
        case FilterPress::raw: out.rawOnly = !out.rawOnly; break;
        // Set to false rather than toggled: the chip is shown only while the switch is on, and a
        // repeated press cannot turn it back on.
        case FilterPress::clearUnrated: out.unratedOnly = false; break;
        case FilterPress::clearUnedited: out.uneditedOnly = false; break;
    }
    return out;
}

LibraryFilter FilterBarLogic::withMinimumRating(LibraryFilter filter, int rating) {
    // Sets the value without toggling, so choosing 3 twice leaves 3; 7 becomes 5 and -1 becomes 0.
    filter.minimumRating = std::clamp(rating, 0, 5);
    return filter;
}

LibraryFilter FilterBarLogic::withColor(LibraryFilter filter, int label) {
    // The range test comes before the cast, so only 1 to 5 become a ColorLabel; other numbers mean
    // no colour criterion.
    if (label <= 0 || label > static_cast<int>(ColorLabel::purple))
        filter.colorLabel = std::nullopt;
    else
        filter.colorLabel = static_cast<ColorLabel>(label);
    return filter;
}

std::string FilterBarLogic::ratingLabel(int minimumRating) {
    if (minimumRating < 1) return "Rating";
    return std::to_string(minimumRating) + "\u2605+";
}

// An entry's position is the rating to pass to trigger("rating"): 0 is "Any Rating" and 5 the last
// entry. That one has no plus, since no rating lies above five.
std::vector<std::string> FilterBarLogic::ratingEntries() {
    std::vector<std::string> out{"Any Rating"};
    for (int n = 1; n <= 4; ++n) out.push_back(stars(n) + "+");
    out.push_back(stars(5) + " (5)");
    return out;
}

std::vector<std::string> FilterBarLogic::colorEntries() {
    std::vector<std::string> out{"Any Color"};
    for (ColorLabel label : allColorLabels())
        if (label != ColorLabel::none) out.emplace_back(colorLabelTitle(label));
    return out;
}

std::vector<std::string> FilterBarLogic::sortTitles() {
    std::vector<std::string> out;
    for (LibrarySort sort : allLibrarySorts()) {
        // Without a case here a sort would add no title, and the titles after it would slip by one
        // against the indexes that trigger("sort") expects.
        switch (sort) {
            case LibrarySort::captureDate: out.emplace_back("Capture Time"); break;
            case LibrarySort::importDate: out.emplace_back("Import Time"); break;
            case LibrarySort::filename: out.emplace_back("File Name"); break;
            case LibrarySort::rating: out.emplace_back("Rating"); break;
        }
    }
    return out;
}

// Describes what a press will do, so an ascending sort reads "Sort descending".
std::string FilterBarLogic::directionLabel(bool ascending) {
    return ascending ? "Sort descending" : "Sort ascending";
}

double FilterBarLogic::clampedGridSize(double size) {
    // Tested first because std::clamp would hand NaN back unchanged. Positive infinity therefore
    // yields the minimum too, not the maximum.
    if (!std::isfinite(size)) return kMinimumGridSize;
    return std::clamp(size, kMinimumGridSize, kMaximumGridSize);
}

QStringList FilterBarLogic::ratingEntriesText() { return toQt(ratingEntries()); }
QStringList FilterBarLogic::colorEntriesText() { return toQt(colorEntries()); }
QStringList FilterBarLogic::sortTitlesText() { return toQt(sortTitles()); }

QVariantList FilterBarLogic::viewModes() {
    QVariantList out;
    for (LibraryViewMode mode : allLibraryViewModes()) {
        QVariantMap segment;
        // A mode without a case would append an empty segment, which still keeps the later
        // segments at the positions trigger("viewMode") uses.
        switch (mode) {
            case LibraryViewMode::grid: segment = {{"symbol", "square.grid.2x2"}, {"help", "Grid (G)"}}; break;
            case LibraryViewMode::loupe: segment = {{"symbol", "square"}, {"help", "Loupe (L)"}}; break;
            case LibraryViewMode::compare:
                segment = {{"symbol", "rectangle.split.2x1"}, {"help", "Compare 2-Up (C)"}};
                break;
            case LibraryViewMode::survey: segment = {{"symbol", "rectangle.grid.2x2"}, {"help", "Survey (N)"}}; break;
        }
        out.push_back(segment);
    }
    return out;
}

}  // namespace quorvel
