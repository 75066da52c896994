#pragma once
// The heal overlay's logic: the brush geometry, the stroke being collected, the hover ring, the
// heal task and its error text, so that HealOverlay.qml only forwards the pointer and draws.
//
// Coordinates: `imageRect` is where the displayed image lies in the overlay's parent; every
// pointer location handed in is in the image rectangle's own space (points, origin at its
// top-left corner, y down). Stroke points are normalised to that rectangle (0 ... 1).
//
// The heal: `release` adds the last point and starts the heal, which reads the photo and its
// recipe, finds spots with the renderer's spot search on the task pool (user-initiated lane,
// with a stop token) and, back on the main thread, appends them to the active photo's recipe
// with one setRecipe, but only when the active photo and its recipe are still those the heal
// started from; otherwise the spots are dropped without a message.
//
// `EditSessionState.healWorking` is shared by every heal overlay of the model. Each heal takes
// a generation number and owns the flag from its start; an overlay that goes away mid-search
// clears the flag it owns and cancels its heal. A heal that no longer owns the flag (its
// overlay went away and another heal started since) ends without touching the flag or
// another heal's stroke.
//
// Main thread only (the model's executor thread).
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/HealSpot.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;
class EditorRenderer;
class ExecutorMailbox;
class TaskPool;

// The brush: its fraction of the image's shorter side, its radius in points and the spacing of
// stroke points along a drag.
struct HealBrush {
    double fraction = 0;
    double radius = 0;
    double step = 0;
};
// healRadius (percent) on an image rectangle of width x height points.
HealBrush healBrush(double healRadius, double width, double height);

// Adds the location (x, y) of the image rectangle's space to `points`: nothing outside the
// rectangle (edges count as inside) or on an empty one; the first point as it is; later ones
// at every `step` along the segment from the last point, the remainder left out.
void addStrokePoint(std::vector<QPointF>& points, double x, double y, double width, double height, double radius);

// A stored heal spot as drawn over the displayed picture: its centre and radius in the image
// rectangle's space (points, origin top-left, y down).
struct HealSpotMark {
    QPointF centre;
    double radius = 0;
};
// The recipe's stored spots on an image rectangle of width x height points showing that recipe's
// picture of an upright pixelWidth x pixelHeight photo: each spot taken through the renderer's
// geometry (turns, flip, straighten, crop or frame aspect), the inverse of how a stroke on the
// picture became the spot. None when the photo's size is not recorded or the rectangle is empty.
std::vector<HealSpotMark> healSpotMarks(const LookRecipe& recipe, int pixelWidth, int pixelHeight, double width,
                                        double height);

class HealOverlayLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The AppModel (any other object counts as none).
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    // The photo on the canvas as upper-case UUID text; a change cancels the heal in flight.
    Q_PROPERTY(QString photoID READ photoIDText WRITE setPhotoIDText NOTIFY photoIDChanged)
    Q_PROPERTY(QRectF imageRect READ imageRect WRITE setImageRect NOTIFY geometryChanged)
    Q_PROPERTY(double brushRadius READ brushRadius NOTIFY geometryChanged)
    // Normalised points of the stroke being collected or healed.
    Q_PROPERTY(QVariantList strokePoints READ strokePointList NOTIFY strokeChanged)
    Q_PROPERTY(bool hasHover READ hasHover NOTIFY hoverChanged)
    Q_PROPERTY(QPointF hoverLocation READ hoverPoint NOTIFY hoverChanged)
    // The ring shows under the pointer while no heal runs.
    Q_PROPERTY(bool ringVisible READ ringVisible NOTIFY hoverChanged)
    // Pointer input is off while any heal runs.
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY workingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorChanged)
    // How many stored spots the overlay outlines (the photo's recipe's heal spots).
    Q_PROPERTY(int spotMarkCount READ spotMarkCount NOTIFY spotsChanged)

public:
    explicit HealOverlayLogic(QObject* parent = nullptr);
    // Goes away: see disappear().
    ~HealOverlayLogic() override;
    HealOverlayLogic(const HealOverlayLogic&) = delete;
    HealOverlayLogic& operator=(const HealOverlayLogic&) = delete;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    // `renderer` null: the model's render service. `pool` null: the shared pool.
    void setModel(AppModel* model, std::shared_ptr<EditorRenderer> renderer = nullptr, TaskPool* pool = nullptr);
    QString photoIDText() const;
    void setPhotoIDText(const QString& text);
    void setPhotoID(std::optional<Uuid> id);
    QRectF imageRect() const { return imageRect_; }
    void setImageRect(QRectF rect);

    HealBrush brush() const;
    double brushRadius() const { return brush().radius; }
    const std::vector<QPointF>& strokePoints() const { return strokePoints_; }
    // The photo's stored spots, outlined while the tool is on so a click shows where it healed.
    const std::vector<HealSpotMark>& spotMarks() const { return spotMarks_; }
    int spotMarkCount() const { return static_cast<int>(spotMarks_.size()); }
    QVariantList strokePointList() const;
    bool hasHover() const { return hoverLocation_.has_value(); }
    QPointF hoverPoint() const { return hoverLocation_.value_or(QPointF()); }
    bool ringVisible() const;
    bool inputEnabled() const;
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QString errorText() const;
    // This overlay's heal is searching.
    bool healing() const { return healTask_.has_value(); }

    // Pointer events, in the image rectangle's space; each does nothing while input is off.
    // The press adds the first point, so a click is a one-point stroke.
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    // Adds the end point, then starts the heal.
    Q_INVOKABLE void release(double x, double y);
    // Hover without a button; `hoverLeft` when the pointer leaves the layer.
    Q_INVOKABLE void hover(double x, double y);
    Q_INVOKABLE void hoverLeft();

    // Starts the heal of the current stroke with brush fraction `fraction`: nothing without
    // points, without a photo the catalog holds, or while any heal runs.
    void startHeal(double fraction);
    // The overlay goes away (the before view held, the tool switched): its heal is cancelled,
    // the stroke emptied, and the shared flag cleared unless another heal owns it. Runs once;
    // the destructor runs it too.
    Q_INVOKABLE void disappear();

signals:
    void modelChanged();
    void photoIDChanged();
    void geometryChanged();
    void strokeChanged();
    void hoverChanged();
    void workingChanged();
    void errorChanged();
    void spotsChanged();

private:
    struct Outcome {
        std::vector<HealSpot> spots;
        std::optional<std::string> error;
        bool cancelled = false;
    };
    struct Running {
        std::uint64_t generation = 0;
        std::stop_source stop;
    };
    void addPoint(double x, double y);
    void setHover(std::optional<QPointF> location);
    void setError(std::optional<std::string> message);
    void cancelHeal();
    void healEnded(std::uint64_t generation, const Uuid& photoID, const LookRecipe& start,
                   std::stop_token stop, Outcome outcome);
    void finishHeal(std::uint64_t generation);
    void connectModel();
    void updateSpotMarks();

    QPointer<AppModel> model_;
    std::shared_ptr<EditorRenderer> renderer_;
    TaskPool* pool_ = nullptr;
    std::optional<Uuid> photoID_;
    bool photoSeen_ = false;
    QRectF imageRect_;
    std::vector<QPointF> strokePoints_;
    std::vector<HealSpotMark> spotMarks_;
    std::optional<QPointF> hoverLocation_;
    std::optional<Running> healTask_;
    std::optional<std::string> errorMessage_;
    bool gone_ = false;
    std::vector<QMetaObject::Connection> connections_;
    // Held by every posted completion; gone with the overlay.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The heal's way back to the model's executor, closed when the overlay goes or the model
    // changes, so a search that ends later posts nothing to an executor that may be gone.
    std::shared_ptr<ExecutorMailbox> mailbox_;
};

}  // namespace quorvel
