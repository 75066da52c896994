/*
 * Presents the masks of one photo's recipe as a Qt list model, together with the selected mask's
 * slider values and the menu of mask kinds that can be added. Edits take a round trip: writeMasks
 * stores a changed recipe in the model, and the model's change signal brings refresh, which
 * replaces the rows held here. The selection, the overlay switch and the canvas tool live in the
 * model's EditSessionState, so they are read from there rather than kept as copies. Once appear
 * has run, refresh also repairs the selection and starts a background check of which kinds find
 * something in the photo; its result returns through a mailbox.
 */
#include "views/editor/MaskControlsLogic.hpp"

#include <QColor>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/editor/MaskList.hpp"

namespace quorvel {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Empty when the text is no UUID; the callers that change a mask then leave the recipe alone.
std::optional<Uuid> parseID(const QString& id) { return Uuid::parse(id.toStdString()); }

// One row of the kind table. An empty `unavailable` means the kind has no reason to show, so
// menuTitle leaves its label bare.
struct KindInfo {
    UserMaskKind kind;
    const char* icon;
    const char* note;
    const char* unavailable;  // why the kind does nothing when its segmentation finds nothing
};

// One table per fact: each kind's icon, the note under its sliders and the menu's reason.
constexpr KindInfo kKinds[] = {
    {UserMaskKind::subject, "viewfinder.circle", "", "no subject found"},
    {UserMaskKind::sky, "cloud.sun", "Sky is an estimate. Check the overlay; add a gradient to refine placement.",
     "no sky found"},
    {UserMaskKind::background, "square.2.layers.3d.bottom.filled", "", "no subject found"},
    {UserMaskKind::people, "person.2", "", "no people found"},
    {UserMaskKind::linearGradient, "rectangle.lefthalf.inset.filled",
     "Drag handles on the photo from full effect to no effect.", ""},
};

// The kinds the availability check asks the renderer about; the background is the subject's
// inverse, so it follows the subject.
constexpr UserMaskKind kChecked[] = {UserMaskKind::subject, UserMaskKind::people, UserMaskKind::sky};
// The check's tint size: the mask itself is built on the photo's mask source whatever size
// is asked for, and kept, so adding the mask afterwards costs nothing more.
constexpr double kCheckSide = 64;

// The enumerator's integer value is the row number, so kKinds must list the kinds in the enum's
// order, without gaps. A kind added to the enum needs its row at the same position.
const KindInfo& kindInfo(UserMaskKind kind) { return kKinds[static_cast<int>(kind)]; }

}  // namespace

// The adjustable values of a mask, each with its member pointer and slider range. value() and
// write() index this list with the MaskField's integer value, so its order must stay that of the
// enum.
const std::vector<MaskFieldInfo>& maskFields() {
    static const std::vector<MaskFieldInfo> fields{
        {MaskField::exposure, "exposure", "Exposure", &UserMask::exposure, -3, 3, "ev"},
        {MaskField::temperature, "temperature", "Temperature", &UserMask::temperature, -100, 100, "number"},
        {MaskField::saturation, "saturation", "Saturation", &UserMask::saturation, -100, 100, "number"},
        {MaskField::clarity, "clarity", "Clarity", &UserMask::clarity, -100, 100, "number"},
    };
    return fields;
}

MaskControlsLogic::MaskControlsLogic(QObject* parent) : QAbstractListModel(parent) {}

// Closing the mailbox and stopping the check keep a late result away from this object; a
// completion already posted is turned away by its `alive` test.
MaskControlsLogic::~MaskControlsLogic() {
    for (const auto& c : connections_) disconnect(c);
    probeStop_.request_stop();
    if (mailbox_) mailbox_->close();
}

QString MaskControlsLogic::icon(UserMaskKind kind) { return QString::fromLatin1(kindInfo(kind).icon); }

// Rows count from 0 and titles from 1, so row 0 reads "1 · " followed by the kind's label.
QString MaskControlsLogic::rowTitle(int index, UserMaskKind kind) {
    return QString::number(index + 1) + QStringLiteral(" \u00B7 ") + text(label(kind));
}

// True as soon as one slider value differs from 0; the gradient's handle positions do not count.
bool MaskControlsLogic::inUse(const UserMask& mask) {
    return mask.exposure != 0 || mask.temperature != 0 || mask.saturation != 0 || mask.clarity != 0;
}

QString MaskControlsLogic::note(UserMaskKind kind) { return QString::fromUtf8(kindInfo(kind).note); }

QString MaskControlsLogic::unavailableReason(UserMaskKind kind) {
    return QString::fromUtf8(kindInfo(kind).unavailable);
}

// A sky mask that found nothing reads as its label followed by " · no sky found". A linear
// gradient has an empty reason and keeps the plain label in either case.
QString MaskControlsLogic::menuTitle(UserMaskKind kind, bool available) {
    if (available || unavailableReason(kind).isEmpty()) return text(label(kind));
    return text(label(kind)) + QStringLiteral(" \u00B7 ") + unavailableReason(kind);
}

// Only the kinds that failed the check are stored, so an empty list, as while a check is running,
// offers all of them.
bool MaskControlsLogic::isAvailable(UserMaskKind kind) const {
    return std::find(unavailable_.begin(), unavailable_.end(), kind) == unavailable_.end();
}

// Takes effect with the next check that starts; one already running keeps the renderer it
// captured.
void MaskControlsLogic::setRenderer(std::shared_ptr<EditorRenderer> renderer, TaskPool* pool) {
    renderer_ = std::move(renderer);
    pool_ = pool;
}

// The comparison depends on order, which is why probe sorts its result before handing it over.
void MaskControlsLogic::setUnavailable(std::vector<UserMaskKind> kinds) {
    if (kinds == unavailable_) return;
    unavailable_ = std::move(kinds);
    emit kindsChanged();
}

// Finds out in the background which kinds would select nothing in this photo. The check is keyed
// on the photo, its aspect and its clamped crop, so a slider edit that brings refresh here does
// not start it again, while a new crop does.
void MaskControlsLogic::probe(const CatalogPhoto& photo) {
    const ProbeKey key{photo.id, photo.recipe.aspect,
                       photo.recipe.crop ? std::optional<CropBox>(photo.recipe.crop->clamped()) : std::nullopt};
    if (probed_ == key) return;
    // Recorded before the work starts, so further refreshes with the same key return above while
    // the check is still running.
    probed_ = key;
    probeStop_.request_stop();
    probeStop_ = std::stop_source();
    // The previous photo's or crop's result no longer applies, so every kind is offered until the
    // new one arrives.
    setUnavailable({});
    std::shared_ptr<EditorRenderer> renderer = renderer_;
    if (!renderer && model_) {
        try {
            renderer = ServiceEditorRenderer::of(*model_);
        } catch (const std::exception&) {
            // No render service: every kind stays offered.
        }
    }
    if (!renderer || !mailbox_) return;
    TaskPool& pool = pool_ ? *pool_ : TaskPool::shared();
    // The task works on copies of the photo, renderer, stop token and mailbox. `this` is only
    // passed along for the posted completion and must not be used on the pool thread, where the
    // object may already be gone.
    pool.submit(TaskPriority::utility, [renderer, photo, stop = probeStop_.get_token(), mailbox = mailbox_, this,
                                        alive = std::weak_ptr<int>(alive_)] {
        std::vector<UserMaskKind> none;
        try {
            // Captured once and used for all the checked kinds.
            const CapturedPhoto captured = renderer->capturedPhoto(photo, stop);
            for (const UserMaskKind kind : kChecked) {
                // Leaves by exception into the catch below, so a stopped check reports no partial
                // list.
                throwIfCancelled(stop);
                UserMask mask;
                mask.kind = kind;
                // A result that tests true means the kind found something; only an empty one marks
                // it unavailable.
                if (renderer->maskOverlay(captured, mask, photo.recipe, kCheckSide, kCheckSide, stop)) continue;
                none.push_back(kind);
                if (kind == UserMaskKind::subject) none.push_back(UserMaskKind::background);
            }
        } catch (...) {
            // Not known (cancelled, or the original or the render failed): nothing changes.
            return;
        }
        // Background is added right after subject, ahead of people and sky, so the list is put
        // into enum order for the comparison in setUnavailable.
        std::sort(none.begin(), none.end());
        mailbox->post([this, alive, stop, none = std::move(none)]() mutable {
            // Two separate cases: `alive` fails when this object has been destroyed, and the stop
            // token when a newer check or another model replaced this one after its search had
            // finished but before this ran.
            if (!alive.lock() || stop.stop_requested()) return;
            setUnavailable(std::move(none));
        });
    });
}

QObject* MaskControlsLogic::modelObject() const { return model_; }

// An object that is not an AppModel casts to null and so clears the model.
void MaskControlsLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

// connectModel comes before refresh because probe, which refresh may start, needs the new model's
// mailbox.
void MaskControlsLogic::setModel(AppModel* model) {
    if (model == model_) return;
    model_ = model;
    connectModel();
    emit inputsChanged();
    refresh();
}

void MaskControlsLogic::setPhotoID(const QString& id) {
    if (id == photoID_) return;
    photoID_ = id;
    emit inputsChanged();
    refresh();
}

// Moves the signal connections and the mailbox from the old model to the current one; with no
// model both stay empty.
void MaskControlsLogic::connectModel() {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    // Checks for the previous model report nowhere.
    probeStop_.request_stop();
    // Without this, the same photo and crop under the new model would count as already checked.
    probed_.reset();
    if (mailbox_) mailbox_->close();
    // A fresh mailbox, since the old one was closed for good and belongs to the previous model's
    // executor.
    mailbox_ = model_ ? std::make_shared<ExecutorMailbox>(model_->executor()) : nullptr;
    if (!model_) return;
    EditSessionState* state = model_->editState();
    connections_.push_back(connect(model_, &AppModel::changed, this, &MaskControlsLogic::refresh));
    connections_.push_back(connect(state, &EditSessionState::selectedMaskIDChanged, this, &MaskControlsLogic::refresh));
    // The overlay switch changes no row, so it skips refresh and only announces the state.
    connections_.push_back(connect(state, &EditSessionState::showMaskOverlayChanged, this, &MaskControlsLogic::stateChanged));
}

// Rebuilds the rows from the catalog's copy of the photo; without a model or a known photo the
// list becomes empty. It runs on each change the model reports, so it has to be cheap when nothing
// relevant changed.
void MaskControlsLogic::refresh() {
    std::optional<CatalogPhoto> photo;
    if (model_) photo = model_->catalog().photo(parseID(photoID_));
    std::vector<UserMask> now = photo ? MaskList::masks(photo->recipe) : std::vector<UserMask>{};
    const std::optional<Uuid> nowPhoto = photo ? std::optional<Uuid>(photo->id) : std::nullopt;

    auto ids = [](const std::vector<UserMask>& list) {
        std::vector<Uuid> out;
        for (const auto& m : list) out.push_back(m.id);
        return out;
    };
    // Compares ids in order and must come before masks_ is replaced. Moving a slider on masks A
    // and B keeps the ids, so rows 0 to 1 only report new data and the view keeps its delegates;
    // deleting A changes them and resets the list.
    const bool sameIDs = ids(now) == ids(masks_);
    const bool newPhoto = nowPhoto != shownPhoto_;
    if (!sameIDs) {
        beginResetModel();
        masks_ = std::move(now);
        endResetModel();
    } else {
        masks_ = std::move(now);
        // An empty list has no last row: rowCount() - 1 would be -1, so nothing is reported.
        if (!masks_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
    }
    // Stored before syncSelection, because a selection change is connected back to refresh; the
    // nested call then sees the same photo and ids and does not sync again.
    shownPhoto_ = nowPhoto;
    // The selection follows a new photo and a changed id list (only once shown).
    if (shown_ && (newPhoto || !sameIDs)) syncSelection();
    if (shown_ && photo) probe(*photo);
    emit stateChanged();
}

bool MaskControlsLogic::overlay() const { return model_ && model_->editState()->showMaskOverlay(); }

// Turning the overlay on also switches to the masks tool; turning it off leaves the tool as it is.
void MaskControlsLogic::setOverlay(bool on) {
    if (!model_) return;
    model_->editState()->setShowMaskOverlay(on);
    if (on) toMasksTool();
}

QString MaskControlsLogic::overlayIcon() const { return overlay() ? QStringLiteral("eye") : QStringLiteral("eye.slash"); }

// Points into masks_, so the result is good only until the next refresh and must not be kept.
const UserMask* MaskControlsLogic::selectedMask() const {
    if (!model_) return nullptr;
    return MaskList::find(masks_, model_->editState()->selectedMaskID());
}

QString MaskControlsLogic::selectedIDText() const {
    const UserMask* mask = selectedMask();
    return mask ? QString::fromStdString(mask->id.text()) : QString();
}

QString MaskControlsLogic::note() const {
    const UserMask* mask = selectedMask();
    return mask ? note(mask->kind) : QString();
}

bool MaskControlsLogic::showsGradientButtons() const {
    const UserMask* mask = selectedMask();
    return mask && mask->kind == UserMaskKind::linearGradient;
}

// One number per entry of maskFields(), in the same order as sliders(). With no mask selected they
// are zeros, so the length stays the same.
QVariantList MaskControlsLogic::values() const {
    QVariantList out;
    const UserMask* mask = selectedMask();
    for (const auto& f : maskFields()) out.push_back(mask ? value(mask->id, f.field) : 0.0);
    return out;
}

// Describes the sliders without their current values, which values() supplies. Only temperature
// has track colours, blue to amber; the others get an empty list.
QVariantList MaskControlsLogic::sliders() const {
    QVariantList out;
    for (const auto& f : maskFields()) {
        QVariantList track;
        if (f.field == MaskField::temperature) {
            track = {QColor::fromRgbF(0.35f, 0.55f, 1.0f), QColor::fromRgbF(1.0f, 0.78f, 0.3f)};
        }
        out.push_back(QVariantMap{{QStringLiteral("field"), text(f.key)},
                                  {QStringLiteral("title"), text(f.title)},
                                  {QStringLiteral("lower"), f.lower},
                                  {QStringLiteral("upper"), f.upper},
                                  {QStringLiteral("format"), text(f.format)},
                                  {QStringLiteral("reset"), 0.0},
                                  {QStringLiteral("track"), track}});
    }
    return out;
}

QVariantList MaskControlsLogic::kinds() const {
    QVariantList out;
    for (UserMaskKind kind : allUserMaskKinds()) {
        out.push_back(QVariantMap{{QStringLiteral("kind"), text(rawValue(kind))},
                                  {QStringLiteral("label"), text(label(kind))},
                                  {QStringLiteral("icon"), icon(kind)},
                                  {QStringLiteral("enabled"), isAvailable(kind)},
                                  // The kit menu's entry keys.
                                  {QStringLiteral("title"), menuTitle(kind, isAvailable(kind))},
                                  {QStringLiteral("symbol"), icon(kind)},
                                  {QStringLiteral("objectName"), QStringLiteral("addMask-") + text(rawValue(kind))}});
    }
    return out;
}

// A valid parent means a child level, which a flat list does not have, hence 0.
int MaskControlsLogic::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(masks_.size());
}

QVariant MaskControlsLogic::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const UserMask& mask = masks_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case MaskIDRole: return QString::fromStdString(mask.id.text());
        case TitleRole: return rowTitle(index.row(), mask.kind);
        case IconRole: return icon(mask.kind);
        case InUseRole: return inUse(mask);
        case SelectedRole: return model_ && model_->editState()->selectedMaskID() == mask.id;
        default: return {};
    }
}

QHash<int, QByteArray> MaskControlsLogic::roleNames() const {
    return {{MaskIDRole, "maskID"}, {TitleRole, "title"}, {IconRole, "icon"}, {InUseRole, "inUse"},
            {SelectedRole, "selected"}};
}

// Until this has run, refresh neither touches the shared selection nor starts a check, so controls
// that are not on screen cause no work and no selection change.
void MaskControlsLogic::appear() {
    shown_ = true;
    syncSelection();
    if (!model_) return;
    if (std::optional<CatalogPhoto> photo = model_->catalog().photo(parseID(photoID_))) probe(*photo);
}

void MaskControlsLogic::toMasksTool() {
    if (model_) model_->editState()->setCanvasTool(ActiveEditCanvasTool::masks);
}

// The shared path of the mask edits: reads the recipe afresh, lets `change` alter a copy of its
// mask list and stores the result with one setRecipe. It works on the model's active recipe, while
// the rows come from photoID_, so both must name the same photo. `deletion` selects how MaskList
// stores the list.
template <class Change>
void MaskControlsLogic::writeMasks(Change&& change, bool deletion) {
    if (!model_) return;
    const auto recipe = MaskList::activeRecipe(*model_);
    if (!recipe) return;
    std::vector<UserMask> list = MaskList::masks(*recipe);
    change(list);
    model_->setRecipe(
        MaskList::storing(*recipe, std::move(list), deletion ? MaskList::Store::deletion : MaskList::Store::edit));
}

// The id is made here, so the new mask can be selected once the write has put it in the list. The
// overlay and the masks tool come on with it, so its area is visible straight away.
void MaskControlsLogic::addMask(UserMaskKind kind) {
    if (!model_) return;
    UserMask mask;
    mask.id = Uuid::random();
    mask.kind = kind;
    writeMasks([&](std::vector<UserMask>& list) { list.push_back(mask); });
    EditSessionState* state = model_->editState();
    state->setSelectedMaskID(mask.id);
    state->setShowMaskOverlay(true);
    state->setCanvasTool(ActiveEditCanvasTool::masks);
}

// Text that names no kind is ignored.
void MaskControlsLogic::addMask(const QString& kind) {
    if (const auto parsed = userMaskKindFromRaw(kind.toStdString())) addMask(*parsed);
}

void MaskControlsLogic::selectMask(const QString& id) {
    if (!model_) return;
    const auto parsed = parseID(id);
    if (!parsed) return;
    model_->editState()->setSelectedMaskID(parsed);
    toMasksTool();
}

// Removes the mask and, if it was the selected one, moves the selection on; deleting another mask
// leaves the selection alone.
void MaskControlsLogic::deleteMask(const QString& id) {
    if (!model_) return;
    const auto parsed = parseID(id);
    if (!parsed) return;
    // Read before the write: the write's own change reaction repairs the selection first.
    EditSessionState* state = model_->editState();
    const bool wasSelected = state->selectedMaskID() == parsed;
    writeMasks([&](std::vector<UserMask>& list) { std::erase_if(list, [&](const UserMask& m) { return m.id == *parsed; }); },
               true);
    if (!wasSelected) return;
    // The last remaining mask of the recipe as stored now, or nothing.
    const auto recipe = MaskList::activeRecipe(*model_);
    // With masks A, B and C and B selected, the refresh during the write falls back to the first,
    // A; this then settles on the last one left, C.
    const std::vector<UserMask> left = recipe ? MaskList::masks(*recipe) : std::vector<UserMask>{};
    state->setSelectedMaskID(left.empty() ? std::nullopt : std::optional<Uuid>(left.back().id));
}

// Swaps the two handles, so the full-effect end and the no-effect end change places. The tool is
// switched before the id is checked, so that happens even for text that is no id.
void MaskControlsLogic::reverseGradient(const QString& id) {
    const auto parsed = parseID(id);
    toMasksTool();
    if (!parsed) return;
    writeMasks([&](std::vector<UserMask>& list) {
        if (UserMask* mask = MaskList::find(list, parsed)) std::swap(mask->start, mask->end);
    });
}

// Puts back only the handle positions; the slider values of the mask stay.
void MaskControlsLogic::resetGradient(const QString& id) {
    const auto parsed = parseID(id);
    toMasksTool();
    if (!parsed) return;
    writeMasks([&](std::vector<UserMask>& list) {
        if (UserMask* mask = MaskList::find(list, parsed)) {
            mask->start = UserMask::defaultStart;
            mask->end = UserMask::defaultEnd;
        }
    });
}

// Reads the recipe rather than masks_, and gives 0, the sliders' reset value, when the model, the
// recipe or the mask is missing.
double MaskControlsLogic::value(const Uuid& id, MaskField field) const {
    if (!model_) return 0;
    const auto recipe = MaskList::activeRecipe(*model_);
    if (!recipe) return 0;
    const std::vector<UserMask> list = MaskList::masks(*recipe);
    const UserMask* mask = MaskList::find(list, id);
    return mask ? mask->*(maskFields()[static_cast<std::size_t>(field)].member) : 0;
}

// Stores the value as given; the lower and upper bounds in maskFields() are not applied here, so
// the caller keeps to them.
void MaskControlsLogic::write(const Uuid& id, MaskField field, double value) {
    toMasksTool();
    writeMasks([&](std::vector<UserMask>& list) {
        if (UserMask* mask = MaskList::find(list, id)) mask->*(maskFields()[static_cast<std::size_t>(field)].member) = value;
    });
}

// `field` is the key that sliders() hands out, such as "exposure"; a key that matches no entry
// writes nothing.
void MaskControlsLogic::write(const QString& id, const QString& field, double value) {
    const auto parsed = parseID(id);
    if (!parsed) return;
    for (const auto& f : maskFields()) {
        if (text(f.key) == field) write(*parsed, f.field, value);
    }
}

// Keeps a selection that is in the current list and otherwise picks the first mask, or none for an
// empty list. It looks in masks_, so refresh must have replaced that before calling.
void MaskControlsLogic::syncSelection() {
    if (!model_) return;
    EditSessionState* state = model_->editState();
    if (MaskList::find(masks_, state->selectedMaskID())) return;
    state->setSelectedMaskID(masks_.empty() ? std::nullopt : std::optional<Uuid>(masks_.front().id));
}

}  // namespace quorvel
