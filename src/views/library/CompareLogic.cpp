/*
 * Drives the two compare panes: the left one shows the select, the right one the candidate
 * compared with it. The select is derived from the model's active photo, and the candidate from
 * the secondary id kept in the grid state, with a visible neighbour as fallback. Clicks run
 * through act, which gives the action a fixed copy of the visible list and puts off the search for
 * a new partner until the action is done. The static functions make the decisions, and refresh
 * uses the same ones to draw, so an action works on the photos that the panes show.
 */
#include "views/library/CompareLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/PhotoFlag.hpp"
#include "model/PhotoLook.hpp"

namespace quorvel {

namespace {

// "none", "pick" or "reject".
QString flagText(PhotoFlag flag) {
    const std::string_view raw = rawValue(flag);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

std::optional<std::size_t> indexOf(const std::vector<Uuid>& ids, const Uuid& id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return std::nullopt;
    return static_cast<std::size_t>(it - ids.begin());
}

// The next visible photo after `id`, or the previous one when it is last; nothing when `id`
// is not visible or is the only visible photo.
std::optional<Uuid> neighbour(const Uuid& id, const std::vector<Uuid>& visibleIDs) {
    // Among visible photos A, B, C, the neighbour of A is B and that of C is also B.
    const auto p = indexOf(visibleIDs, id);
    if (!p) return std::nullopt;
    if (*p + 1 < visibleIDs.size()) return visibleIDs[*p + 1];
    // Position 0 must leave here, since subtracting 1 from an unsigned 0 would wrap round to a
    // huge index.
    if (*p == 0) return std::nullopt;
    return visibleIDs[*p - 1];
}

QVariantMap pane(const Catalog& catalog, const std::optional<Uuid>& id) {
    const CatalogPhoto* photo = id ? findPhoto(catalog, *id) : nullptr;
    // A missing id and an id the catalog no longer has both give an empty map, which stands for an
    // empty pane.
    if (!photo) return {};
    const auto sharpness = CompareLogic::sharpnessText(*photo);
    return {
        {QStringLiteral("id"), QString::fromStdString(photo->id.text())},
        {QStringLiteral("filename"), QString::fromStdString(photo->filename)},
        {QStringLiteral("flag"), flagText(photo->flag)},
        {QStringLiteral("rating"), photo->rating},
        {QStringLiteral("aspect"), CompareLogic::printAspect(photo->pixelWidth, photo->pixelHeight)},
        {QStringLiteral("lookName"), QString::fromUtf8(displayName(photo->recipe.look))},
        {QStringLiteral("exposureSummary"), QString::fromStdString(photo->info.exposureSummary())},
        {QStringLiteral("sharpnessText"), sharpness ? QString::fromStdString(*sharpness) : QString()},
    };
}

}  // namespace

CompareLogic::CompareLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::hasActivePhotoChanged}, parent) {}

void CompareLogic::attached(AppModel& model) {
    // The secondary id belongs to the grid state, so none of the AppModel signals named in the
    // constructor reports a change of it.
    keep(connect(model.gridState(), &GridViewState::compareSecondaryIDChanged, this, &CompareLogic::refresh));
    // Recorded first, so that the next model update does not take the photo that was already
    // active for a new one.
    lastActiveID_ = model.activeID();
    ensureCandidate(model, model.visibleIDs().ids);
}

void CompareLogic::setSyncedZoom(bool value) {
    if (value == syncedZoom_) return;
    syncedZoom_ = value;
    emit syncedZoomChanged();
}

QString CompareLogic::zoomTitle() const {
    return syncedZoom_ ? QStringLiteral("Zoom 2\u00d7 (Synced)") : QStringLiteral("Fit (Synced)");
}

void CompareLogic::modelUpdated() {
    // An action may select a photo before it has set the matching partner. Choosing a partner at
    // that point would work on a half-finished state, so only that step waits; the panes still
    // refresh.
    if (!acting_) followActivePhoto();
    refresh();
}

void CompareLogic::followActivePhoto() {
    // Only a change of the active photo leads to a new look at the partner. Other model changes,
    // such as a flag or a rating, leave the pair as it is.
    if (!appModel() || appModel()->activeID() == lastActiveID_) return;
    lastActiveID_ = appModel()->activeID();
    ensureCandidate(*appModel(), appModel()->visibleIDs().ids);
}

void CompareLogic::refresh() {
    QVariantMap select;
    QVariantMap candidate;
    int visibleCount = 0;
    if (appModel()) {
        const Catalog& catalog = appModel()->catalog();
        const auto& visible = appModel()->visibleIDs().ids;
        const auto left = selectID(appModel()->activeID(), catalog, visible);
        select = pane(catalog, left);
        candidate = pane(catalog, candidateID(left, appModel()->gridState()->compareSecondaryID(), catalog, visible));
        visibleCount = static_cast<int>(visible.size());
    }
    // Compares the finished pane contents, so a model change that alters nothing on show sends no
    // signal.
    if (select == selectPane_ && candidate == candidatePane_ && visibleCount == visibleCount_) return;
    selectPane_ = std::move(select);
    candidatePane_ = std::move(candidate);
    visibleCount_ = visibleCount;
    emit shownChanged();
}

template <typename Action>
void CompareLogic::act(Action action) {
    // Also turns away an action started from within another one, for instance by a signal handler.
    if (!appModel() || acting_) return;
    acting_ = true;
    // The list the view was given for this click; the action may change the model's.
    const std::vector<Uuid> visible = appModel()->visibleIDs().ids;
    action(*appModel(), visible);
    acting_ = false;
    // Makes up for the calls modelUpdated skipped, once for the whole action. If the active photo
    // is the same as before, it does nothing.
    followActivePhoto();
    refresh();
}

void CompareLogic::swap() {
    // The two-argument call resolves to the static overload, so the lambda needs no captured
    // object.
    act([](AppModel& model, const std::vector<Uuid>& visible) { swap(model, visible); });
}

void CompareLogic::pickLeft() {
    act([](AppModel& model, const std::vector<Uuid>& visible) { pickLeft(model, visible); });
}

void CompareLogic::pickRight() {
    act([](AppModel& model, const std::vector<Uuid>& visible) { pickRight(model, visible); });
}

void CompareLogic::nextCandidate() {
    act([](AppModel& model, const std::vector<Uuid>& visible) { nextCandidate(model, visible); });
}

void CompareLogic::tapPane(bool candidate, const QString& photoID, int tapCount) {
    const auto id = Uuid::parse(photoID.toStdString());
    if (!appModel() || !id) return;
    // Even counts open the editor and odd ones act as a first tap, so four quick taps count as two
    // double taps.
    if (tapCount >= 2 && tapCount % 2 == 0) {
        // The first tap may have changed the panes. With A and B shown out of A, B, C, tapping B
        // selects it and brings C in as candidate, so the second tap arrives with C's id. The
        // remembered id still opens B.
        const Uuid target = lastTappedID_.value_or(*id);
        lastTappedID_.reset();
        act([target](AppModel& model, const std::vector<Uuid>&) { model.openInEditor(target); });
        return;
    }
    lastTappedID_ = id;
    // A tap on the left pane is only remembered, because that photo is already the select.
    if (candidate) act([target = *id](AppModel& model, const std::vector<Uuid>&) { model.select(target); });
}

QSizeF CompareLogic::printSize(double paneWidth, double paneHeight, double aspect, bool zoomed) {
    const double scale = zoomed ? 2 : 1;
    const double boxWidth = std::max((paneWidth - 32) * scale, 120.0);
    const double boxHeight = std::max((paneHeight - 24) * scale, 120.0);
    // Written as a negated test so that NaN is caught too, along with zero and negative values.
    // The print then fills the whole box.
    if (!(aspect > 0) || !std::isfinite(aspect)) return {boxWidth, boxHeight};
    // Fits the print inside the box. A 632 by 324 pane gives a 600 by 300 box, and an aspect of
    // 1.5 makes the print 450 by 300. The minimum of 120 holds for the box only: in a 120 by 120
    // box, an aspect of 2 gives 120 by 60.
    const double width = std::min(boxWidth, boxHeight * aspect);
    return {width, width / aspect};
}

std::optional<Uuid> CompareLogic::selectID(const std::optional<Uuid>& activeID, const Catalog& catalog,
                                           const std::vector<Uuid>& visibleIDs) {
    // The active photo needs to be in the catalog but not in the visible list, so it stays on the
    // left when a filter hides it.
    if (activeID && findPhoto(catalog, *activeID)) return activeID;
    if (visibleIDs.empty() || !findPhoto(catalog, visibleIDs.front())) return std::nullopt;
    return visibleIDs.front();
}

std::optional<Uuid> CompareLogic::candidateID(const std::optional<Uuid>& selectID,
                                              const std::optional<Uuid>& secondaryID, const Catalog& catalog,
                                              const std::vector<Uuid>& visibleIDs) {
    // Being in the catalog is enough for the stored partner here, whereas ensuredPartner also
    // wants it visible. A partner that a filter hides therefore stays on show until the active
    // photo changes.
    if (secondaryID && secondaryID != selectID && findPhoto(catalog, *secondaryID)) return secondaryID;
    if (!selectID) return std::nullopt;
    const auto next = neighbour(*selectID, visibleIDs);
    if (!next || !findPhoto(catalog, *next)) return std::nullopt;
    return next;
}

// An empty result means that the stored partner should be left alone, either because it is still
// good or because there is no other to offer. It does not mean that the partner should be cleared.
std::optional<Uuid> CompareLogic::ensuredPartner(const std::optional<Uuid>& selectID,
                                                 const std::optional<Uuid>& secondaryID,
                                                 const std::vector<Uuid>& visibleIDs) {
    if (!selectID) return std::nullopt;
    if (secondaryID && secondaryID != selectID && indexOf(visibleIDs, *secondaryID)) return std::nullopt;
    return neighbour(*selectID, visibleIDs);
}

std::optional<Uuid> CompareLogic::nextPartner(const std::optional<Uuid>& selectID,
                                              const std::optional<Uuid>& candidateID,
                                              const std::vector<Uuid>& visibleIDs) {
    const std::optional<Uuid> start = candidateID ? candidateID : selectID;
    if (visibleIDs.empty() || !start) return std::nullopt;
    const auto p = indexOf(visibleIDs, *start);
    const std::size_t n = visibleIDs.size();
    if (!p || n == 1) return std::nullopt;
    // Steps forward from the candidate, wraps at the end and passes over the select. With A, B, C
    // visible, A as select and C as candidate, it skips A and returns B. With only A and B visible
    // it finds nothing, and the candidate stays.
    for (std::size_t i = 1; i < n; ++i) {
        const Uuid& id = visibleIDs[(*p + i) % n];
        if (!selectID || id != *selectID) return id;
    }
    return std::nullopt;
}

std::optional<std::string> CompareLogic::sharpnessText(const CatalogPhoto& photo) {
    if (!photo.cullingScore.has_value() || !photo.cullingScore->sharpness) return std::nullopt;
    // Capped at 100 and later cut to a whole number, not rounded: 87.9 reads "Sharp 87" and 250
    // reads "Sharp 100".
    const double capped = std::min(*photo.cullingScore->sharpness, 100.0);
    // The measure is finite and non-negative; the guards only keep the conversion defined.
    if (!std::isfinite(capped)) return std::nullopt;
    return "Sharp " + std::to_string(static_cast<int>(std::trunc(std::max(capped, 0.0))));
}

double CompareLogic::printAspect(int pixelWidth, int pixelHeight) {
    // Falls back to 4:3 when a dimension is missing, which also avoids a division by zero.
    if (pixelWidth < 1 || pixelHeight < 1) return 4.0 / 3.0;
    return static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight);
}

void CompareLogic::ensureCandidate(AppModel& model, const std::vector<Uuid>& visibleIDs) {
    const auto left = selectID(model.activeID(), model.catalog(), visibleIDs);
    if (auto partner = ensuredPartner(left, model.gridState()->compareSecondaryID(), visibleIDs))
        model.gridState()->setCompareSecondaryID(partner);
}

void CompareLogic::swap(AppModel& model, const std::vector<Uuid>& visibleIDs) {
    const auto left = selectID(model.activeID(), model.catalog(), visibleIDs);
    const auto right = candidateID(left, model.gridState()->compareSecondaryID(), model.catalog(), visibleIDs);
    if (!left || !right) return;
    // Both ids had to be read before this call, because selecting the right photo changes what
    // selectID returns.
    model.select(*right);
    model.gridState()->setCompareSecondaryID(left);
}

void CompareLogic::pickLeft(AppModel& model, const std::vector<Uuid>& visibleIDs) {
    const auto left = selectID(model.activeID(), model.catalog(), visibleIDs);
    if (!left) return;
    // setFlag is given no photo, so this selection decides which one it marks. It matters when
    // nothing was active and the left pane showed the first visible photo.
    model.select(*left);
    model.setFlag(PhotoFlag::pick);
    // The right photo is addressed by id in the catalog, which leaves the selection on the left
    // one. Without a right photo the pick still stands.
    if (const auto right = candidateID(left, model.gridState()->compareSecondaryID(), model.catalog(), visibleIDs))
        model.catalog().rejectIfUnflagged(*right);
    nextCandidate(model, visibleIDs);
}

void CompareLogic::pickRight(AppModel& model, const std::vector<Uuid>& visibleIDs) {
    const auto left = selectID(model.activeID(), model.catalog(), visibleIDs);
    const auto right = candidateID(left, model.gridState()->compareSecondaryID(), model.catalog(), visibleIDs);
    if (!right) return;
    // The picked photo becomes the new select, and nextCandidate below works out the left side
    // again from it. The former select gets no flag here, unlike the losing photo in pickLeft.
    model.select(*right);
    model.setFlag(PhotoFlag::pick);
    nextCandidate(model, visibleIDs);
}

void CompareLogic::nextCandidate(AppModel& model, const std::vector<Uuid>& visibleIDs) {
    const auto left = selectID(model.activeID(), model.catalog(), visibleIDs);
    const auto right = candidateID(left, model.gridState()->compareSecondaryID(), model.catalog(), visibleIDs);
    // Writes only when another photo was found, so the last remaining candidate is not cleared.
    if (auto partner = nextPartner(left, right, visibleIDs)) model.gridState()->setCompareSecondaryID(partner);
}

}  // namespace quorvel
