#pragma once
// The compare view's decisions: the "SELECT" photo on the left (the active photo, else the
// first visible one) against a "CANDIDATE" on the right (the grid state's partner while it is
// another photo the catalog knows, else the select photo's visible neighbour), the toolbar's
// actions and disabled states, the panes' captions and the print's box.
//
// The partner is repaired (`ensureCandidate`) when the view appears and after every later
// change of the active photo, never on other changes: a partner that drops out of the visible
// list stays shown until the active photo next changes. Each action works on the visible list
// as it was when the click came, so a partner rejected out of the list by "Pick Left" still
// leads the search for the next one.
//
//   CompareLogic { model: Env.model }   // attaching is the view's appearance
//   logic.pickLeft()                     // picks the left photo, rejects an unflagged right one
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "platform/base/Uuid.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;
class Catalog;

class CompareLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    // A pane's caption and picture: empty without a photo, else `id`, `filename`, `flag`
    // ("none", "pick", "reject"), `rating`, `aspect`, `lookName`, `exposureSummary` and
    // `sharpnessText` (empty: none shown).
    Q_PROPERTY(QVariantMap selectPane READ selectPane NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap candidatePane READ candidatePane NOTIFY shownChanged)
    Q_PROPERTY(bool canSwap READ canSwap NOTIFY shownChanged)
    Q_PROPERTY(bool canPickLeft READ canPickLeft NOTIFY shownChanged)
    Q_PROPERTY(bool canPickRight READ canPickRight NOTIFY shownChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY shownChanged)
    // Both panes at twice the fitted size; false whenever the view is newly shown.
    Q_PROPERTY(bool syncedZoom READ syncedZoom WRITE setSyncedZoom NOTIFY syncedZoomChanged)
    Q_PROPERTY(QString zoomTitle READ zoomTitle NOTIFY syncedZoomChanged)

public:
    explicit CompareLogic(QObject* parent = nullptr);

    QVariantMap selectPane() const { return selectPane_; }
    QVariantMap candidatePane() const { return candidatePane_; }
    bool canSwap() const { return hasSelect() && hasCandidate(); }
    bool canPickLeft() const { return hasSelect(); }
    bool canPickRight() const { return hasCandidate(); }
    bool canNext() const { return visibleCount_ >= 2; }
    bool syncedZoom() const { return syncedZoom_; }
    void setSyncedZoom(bool value);
    QString zoomTitle() const;

    Q_INVOKABLE void swap();
    Q_INVOKABLE void pickLeft();
    Q_INVOKABLE void pickRight();
    Q_INVOKABLE void nextCandidate();
    // A click on a pane's picture: a single click in the candidate pane selects that photo; a
    // double click in either pane opens the photo its first click was on (the first click of
    // a double click on the candidate has already made it the select photo).
    Q_INVOKABLE void tapPane(bool candidate, const QString& photoID, int tapCount);
    // The print's box in a pane of this size: (W - 32) x (H - 24), at least 120 each way,
    // doubled while zoomed; the picture of `aspect` fitted inside it.
    Q_INVOKABLE static QSizeF printSize(double paneWidth, double paneHeight, double aspect, bool zoomed);

    // ---- Decisions over the visible list, the active photo and the partner -----------------
    // The active photo when the catalog knows it, else the first visible one (when known).
    static std::optional<Uuid> selectID(const std::optional<Uuid>& activeID, const Catalog& catalog,
                                        const std::vector<Uuid>& visibleIDs);
    // The partner while it is another photo the catalog knows (visible or not), else the
    // select photo's next visible neighbour, or the previous one when it is last.
    static std::optional<Uuid> candidateID(const std::optional<Uuid>& selectID,
                                           const std::optional<Uuid>& secondaryID, const Catalog& catalog,
                                           const std::vector<Uuid>& visibleIDs);
    // The partner `ensureCandidate` stores, or nothing to change: the partner stays while it
    // is another visible photo, else the select photo's neighbour takes over.
    static std::optional<Uuid> ensuredPartner(const std::optional<Uuid>& selectID,
                                              const std::optional<Uuid>& secondaryID,
                                              const std::vector<Uuid>& visibleIDs);
    // The partner `nextCandidate` stores, or nothing to change: searching forward from the
    // candidate (else the select photo), wrapping, the first visible photo that is not the
    // select photo.
    static std::optional<Uuid> nextPartner(const std::optional<Uuid>& selectID,
                                           const std::optional<Uuid>& candidateID,
                                           const std::vector<Uuid>& visibleIDs);
    // "Sharp " and the sharpness capped at 100, truncated; nothing without a sharpness.
    static std::optional<std::string> sharpnessText(const CatalogPhoto& photo);
    static double printAspect(int pixelWidth, int pixelHeight);

    // ---- Actions on the model, over the visible list the view was given ----------------------
    static void ensureCandidate(AppModel& model, const std::vector<Uuid>& visibleIDs);
    static void swap(AppModel& model, const std::vector<Uuid>& visibleIDs);
    // Left: select and pick the select photo (one undo step), then reject the candidate only
    // when it is unflagged (straight to the catalog, outside the undo step), then the next
    // candidate. Right: select and pick the candidate, then the next candidate.
    static void pickLeft(AppModel& model, const std::vector<Uuid>& visibleIDs);
    static void pickRight(AppModel& model, const std::vector<Uuid>& visibleIDs);
    static void nextCandidate(AppModel& model, const std::vector<Uuid>& visibleIDs);

signals:
    void shownChanged();
    void syncedZoomChanged();

private:
    // Attaching to a model is the view's appearance: the partner is repaired at once.
    void attached(AppModel& model) override;
    void modelUpdated() override;
    void refresh() override;
    bool hasSelect() const { return !selectPane_.isEmpty(); }
    bool hasCandidate() const { return !candidatePane_.isEmpty(); }
    // Runs an action, then repairs the partner once if the action changed the active photo,
    // as the view would on its next update.
    template <typename Action>
    void act(Action action);
    void followActivePhoto();

    std::optional<Uuid> lastActiveID_;
    bool acting_ = false;
    bool syncedZoom_ = false;
    QVariantMap selectPane_;
    QVariantMap candidatePane_;
    int visibleCount_ = 0;
    std::optional<Uuid> lastTappedID_;
};

}  // namespace quorvel
