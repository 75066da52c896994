#pragma once
// The side-by-side comparison's geometry and the canvas's status pills row. The comparison
// puts the before draft and the current draft side by side, each fitted into its own pane
// (the panes ignore zoom, pan and the split position); the pills row says which image shows,
// the active tool's keys, the clipping switches and whether a render runs. Pure functions of
// the canvas size, the canvas's drafts and the model's state; no input, no state of its own.
// Positions are in the canvas's space (top left, y down, points). Main thread only.
//
//   CanvasComparison { id: comparison; canvas: root.canvas }
//   Item { x: comparison.beforePane.x; width: comparison.paneWidth; ... }
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "catalog/ActiveEditCanvasTool.hpp"
#include "views/editor/CanvasGeometry.hpp"

namespace quorvel {

class AppModel;
class PhotoCanvasController;

struct CanvasPillItem {
    std::string text;
    bool accent = false;
    bool operator==(const CanvasPillItem&) const = default;
};

// The pills left-aligned in order, then (after the flexible space) the spinner. With the crop
// tool on, the pills sit at the canvas's bottom-left, in the HUD's band beside it: at the top
// they would cover the crop frame's top-left grip.
struct CanvasPillsRow {
    std::vector<CanvasPillItem> pills;
    bool spinner = false;
    bool atBottom = false;
    bool operator==(const CanvasPillsRow&) const = default;
};

struct CanvasPillsInputs {
    bool showsOriginal = false;
    ActiveEditCanvasTool tool = ActiveEditCanvasTool::none;
    bool shadows = false;
    bool highlights = false;
    bool rendering = false;
};

// Where the comparison's parts go in a canvas.
struct SideBySideLayout {
    CanvasSize pane;
    CanvasRect beforePane;
    CanvasRect afterPane;
    double hairlineX = 0;
};

class CanvasComparison : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The PhotoCanvasController whose drafts and size are compared.
    Q_PROPERTY(QObject* canvas READ canvasObject WRITE setCanvasObject NOTIFY canvasChanged)
    Q_PROPERTY(double paneWidth READ paneWidth NOTIFY changed)
    Q_PROPERTY(double paneHeight READ paneHeight NOTIFY changed)
    Q_PROPERTY(QRectF beforePane READ beforePane NOTIFY changed)
    Q_PROPERTY(QRectF afterPane READ afterPane NOTIFY changed)
    Q_PROPERTY(double hairlineX READ hairlineX NOTIFY changed)
    // Each draft's fit in its pane's own coordinates.
    Q_PROPERTY(QRectF beforeFit READ beforeFit NOTIFY changed)
    Q_PROPERTY(QRectF afterFit READ afterFit NOTIFY changed)
    // A before draft of this photo is there; else the before pane shows its spinner.
    Q_PROPERTY(bool showsBeforeImage READ showsBeforeImage NOTIFY changed)
    // A clipping switch is on and the overlay exists: the after pane draws it over its fit.
    Q_PROPERTY(bool afterClipping READ afterClipping NOTIFY changed)
    // [{ text, accent }] left to right.
    Q_PROPERTY(QVariantList pills READ pills NOTIFY changed)
    Q_PROPERTY(bool spinner READ spinner NOTIFY changed)
    Q_PROPERTY(bool pillsAtBottom READ pillsAtBottom NOTIFY changed)

public:
    static constexpr double kPaddingTop = 24;
    static constexpr double kPaddingBottom = 68;
    static constexpr double kPaddingSide = 24;
    static constexpr double kSpacing = 12;
    static constexpr double kHairline = 1;

    // Each pane's size: max((W - 48 - 12) / 2, 1) x max(H - 24 - 68, 1).
    static CanvasSize paneSize(CanvasSize canvas);
    // The padded row centred in the canvas: panes, 12 pt gaps and the hairline between.
    static SideBySideLayout layout(CanvasSize canvas);
    // A draft of w x h pixels fitted into a pane, in the pane's coordinates; the whole pane
    // when w or h is not above 0.
    static CanvasRect paneFit(int w, int h, CanvasSize pane);
    static CanvasPillsRow pillsRow(const CanvasPillsInputs& inputs);

    explicit CanvasComparison(QObject* parent = nullptr);

    QObject* canvasObject() const;
    void setCanvasObject(QObject* canvas);

    double paneWidth() const { return layout(canvasSize()).pane.width; }
    double paneHeight() const { return layout(canvasSize()).pane.height; }
    QRectF beforePane() const;
    QRectF afterPane() const;
    double hairlineX() const { return layout(canvasSize()).hairlineX; }
    QRectF beforeFit() const;
    QRectF afterFit() const;
    bool showsBeforeImage() const;
    bool afterClipping() const;
    QVariantList pills() const;
    bool spinner() const;
    bool pillsAtBottom() const;
    CanvasPillsInputs pillsInputs() const;

signals:
    void canvasChanged();
    void changed();

private:
    CanvasSize canvasSize() const;
    AppModel* appModel() const;

    QPointer<PhotoCanvasController> canvas_;
};

}  // namespace quorvel
