/*
 * Connects the application's model to the strip. setModel builds the list of visible photos and
 * the cell model on top of it, then follows the model's signals to keep the selection size and to
 * ask for scrolling. Clicks go the other way: id text is parsed, checked against the catalog and
 * passed to AppModel::select. cell() keeps no state; it translates plain values into
 * FilmstripCellLogic's inputs and the resulting look into a map.
 */
#include "views/editor/FilmstripLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/editor/FilmstripCellLogic.hpp"
#include "views/library/GridCellModel.hpp"

namespace quorvel {

namespace {

std::optional<Uuid> parseID(const QString& id) { return Uuid::parse(id.toStdString()); }

// A photo removed while its cell is still drawn takes no click: it must not become active.
std::optional<Uuid> knownPhoto(const AppModel* model, const QString& id) {
    const auto uuid = parseID(id);
    if (!model || !uuid || !model->catalog().photo(*uuid)) return std::nullopt;
    return uuid;
}

// A name other than the two known ones, the empty one included, counts as no flag.
PhotoFlag flagNamed(const QString& name) {
    if (name == QStringLiteral("pick")) return PhotoFlag::pick;
    if (name == QStringLiteral("reject")) return PhotoFlag::reject;
    return PhotoFlag::none;
}

QString borderName(FilmstripBorder border) {
    switch (border) {
        case FilmstripBorder::active: return QStringLiteral("active");
        case FilmstripBorder::selected: return QStringLiteral("selected");
        case FilmstripBorder::none: break;
    }
    return QStringLiteral("none");
}

}  // namespace

// Ctrl+Shift gives toggle alone, so the two flags are never both set.
FilmstripClick filmstripClick(Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    return {.extend = modifiers.testFlag(Qt::ShiftModifier) && !control, .toggle = control};
}

FilmstripLogic::FilmstripLogic(QObject* parent) : QObject(parent) {}

FilmstripLogic::~FilmstripLogic() = default;

QObject* FilmstripLogic::model() const { return model_.data(); }

QAbstractItemModel* FilmstripLogic::photos() const { return cells_.get(); }

// An object that is not an AppModel casts to null and clears the strip. Setting the same model
// again returns before anything is rebuilt, so the view keeps its rows and no signal goes out.
void FilmstripLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) return;
    if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
    // The cell model was built over visible_, so it has to go first; the destroyed handler below
    // keeps the same order.
    cells_.reset();
    visible_.reset();
    model_ = appModel;
    selectionSize_ = 0;
    shownActive_.reset();
    if (appModel != nullptr) {
        visible_ = std::make_unique<VisiblePhotosModel>(*appModel);
        cells_ = std::make_unique<GridCellModel>(*appModel, *visible_);
        // The first value is where the strip starts; only later changes scroll.
        shownActive_ = appModel->activeID();
        selectionSize_ = appModel->selectedCount();
        connect(appModel, &AppModel::changed, this, &FilmstripLogic::activeMayHaveChanged);
        connect(appModel, &AppModel::selectedCountChanged, this, [this] {
            // selectionSize_ is the value last announced; comparing with it keeps QML from
            // re-evaluating its bindings when the count is the same.
            if (model_->selectedCount() == selectionSize_) return;
            selectionSize_ = model_->selectedCount();
            emit selectionSizeChanged();
        });
        // Both list models were built on a reference to the AppModel, so they are dropped with it.
        // model_ is a QPointer and clears itself.
        connect(appModel, &QObject::destroyed, this, [this] {
            cells_.reset();
            visible_.reset();
        });
    }
    emit modelChanged();
    emit selectionSizeChanged();
}

// AppModel::changed may come without a new active photo, so the last one seen is compared first.
// It is stored even when no scroll follows: going from A to none and back to A scrolls again,
// while a photo that was activated outside the list does not scroll when it later joins it.
void FilmstripLogic::activeMayHaveChanged() {
    if (!model_ || model_->activeID() == shownActive_) return;
    shownActive_ = model_->activeID();
    if (!shownActive_ || !visible_) return;
    if (const int row = visible_->rowOf(*shownActive_); row >= 0) emit scrollRequested(row);
}

QVariantMap FilmstripLogic::cell(int selectionSize, bool selected, bool active, const QString& flag, int rating,
                                 int colorLabel, bool edited) const {
    // QML hands over a plain int; one outside none to purple is shown as no label instead of being
    // cast to a value the enum does not name.
    const bool knownLabel = colorLabel >= 0 && colorLabel <= static_cast<int>(ColorLabel::purple);
    const FilmstripCellLogic look({.selectionSize = selectionSize,
                                   .selected = selected,
                                   .active = active,
                                   .flag = flagNamed(flag),
                                   .rating = rating,
                                   .colorLabel = knownLabel ? static_cast<ColorLabel>(colorLabel) : ColorLabel::none,
                                   .edited = edited});
    return {{QStringLiteral("pickBadge"), look.pickBadge},
            {QStringLiteral("rejectBadge"), look.rejectBadge},
            {QStringLiteral("toggle"), look.toggle},
            {QStringLiteral("toggleSymbol"), QString::fromStdString(look.toggleSymbol)},
            {QStringLiteral("toggleHelp"), QString::fromStdString(look.toggleHelp)},
            {QStringLiteral("border"), borderName(look.border)},
            {QStringLiteral("borderWidth"), look.borderWidth},
            {QStringLiteral("background"), QString::fromStdString(look.background)},
            {QStringLiteral("thumbnailOpacity"), look.thumbnailOpacity},
            {QStringLiteral("ratingDots"), look.ratingDots},
            {QStringLiteral("editedMark"), look.editedMark},
            {QStringLiteral("labelStrip"), look.labelStrip},
            {QStringLiteral("bottomPadding"), look.bottomPadding}};
}

void FilmstripLogic::click(const QString& id, Qt::KeyboardModifiers modifiers) {
    const auto uuid = knownPhoto(model_, id);
    if (!uuid) return;
    const FilmstripClick flags = filmstripClick(modifiers);
    model_->select(*uuid, flags.extend, flags.toggle);
}

// Behaves as a Ctrl click whatever keys are held: extend is off and toggle on.
void FilmstripLogic::toggleSync(const QString& id) {
    if (const auto uuid = knownPhoto(model_, id)) model_->select(*uuid, false, true);
}

int FilmstripLogic::rowOf(const QString& id) const {
    const auto uuid = parseID(id);
    return uuid && visible_ ? visible_->rowOf(*uuid) : -1;
}

// Without a cell model the count is 0, which yields the left end, -12.
double FilmstripLogic::centredX(int row, double viewWidth) const {
    return filmstripCentredX(row, cells_ ? cells_->rowCount() : 0, viewWidth);
}

}  // namespace quorvel
