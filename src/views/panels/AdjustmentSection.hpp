#pragma once
// The pattern every adjustment section follows (Light, Color, HSL): a static descriptor per
// tool holds its slider rows (title, a get and a set on the recipe, range, format, reset value,
// track colours), its modified test and its reset change. The object reads the recipe from
// ActivePhoto (the unedited recipe without a photo) and shows the rows as a list model whose
// roles change in place. `write(row, value)` sets one field through setResolvedAdjustments
// and hands the recipe to the model's setRecipe; `reset()` runs resetSection. Without a shown
// photo both change nothing. Main thread only.
//
//   AdjustmentSection { tool: "light"; model: Env.model; activePhoto: ActivePhoto }
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

#include "appmodel/EditTool.hpp"
#include "model/LookRecipe.hpp"
#include "views/panels/PanelLogic.hpp"
#include "views/panels/RowsModel.hpp"

namespace quorvel {

class AppModel;

// One slider of a section, for the band on show (HSL; other sections ignore it).
struct AdjustmentSlider {
    QString title;
    std::function<double(const LookRecipe&)> get;
    // Sets the field on the recipe or on its (resolved) adjustments.
    std::function<void(LookRecipe&, LookAdjustments&, double)> set;
    double lower = -100;
    double upper = 100;
    QString format = QStringLiteral("number");
    double reset = 0;
    std::vector<QColor> track;
    // When set, computed from the shown recipe at every update instead of the fixed values
    // above: the reset value (a film's own amount), the track (a colour that follows a hue) and
    // whether the slider takes input.
    std::function<double(const LookRecipe&)> resetIn;
    std::function<std::vector<QColor>(const LookRecipe&)> trackIn;
    std::function<bool(const LookRecipe&)> enabledIn;
};

struct AdjustmentDescriptor {
    EditTool tool;
    std::function<std::vector<AdjustmentSlider>(int band)> sliders;
    std::function<bool(const LookRecipe&)> isModified;
    // Sets the section's own fields back to neutral, no others.
    std::function<void(LookRecipe&, LookAdjustments&)> reset;
};

// The descriptor of a tool's adjustment section; null for tools that are not one.
const AdjustmentDescriptor* adjustmentDescriptor(EditTool tool);

// The reset of a section: from the active photo's stored recipe in the catalog (read now),
// the change applied, neutral adjustments stored as absent, one setRecipe (one undo step;
// Auto Sync carries the change). Nothing without an active photo the catalog holds.
void resetSection(AppModel& model, const std::function<void(LookRecipe&, LookAdjustments&)>& change);

// The colour of a hue in degrees (wrapped into 0 ... 360) at saturation and brightness 0 ... 1.
QColor hueColor(double hue, double saturation, double brightness);

// The eight colour bands: titles and centre hues, in band order.
struct BandInfo {
    const char* title;
    double hue;
};
const std::vector<BandInfo>& colorBands();

class AdjustmentSection : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tool READ toolText WRITE setToolText NOTIFY toolChanged)
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY toolChanged)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY toolChanged)
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
    // Roles: title, value, lower, upper, format, reset, track (a list of colours), enabled.
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    // The band on show (0 red ... 7 magenta), Orange at creation; kept across photos.
    Q_PROPERTY(int band READ band WRITE setBand NOTIFY bandChanged)
    // Roles: title, color, selected, changed (the band holds an edit).
    Q_PROPERTY(QObject* bands READ bandsObject CONSTANT)
    // Whole values of the shown recipe's adjustments, for controls bound by value and write:
    // the tone curves (quorvel::ToneCurves) and the denoise settings (undefined when off, else
    // {mode, strength}).
    Q_PROPERTY(QVariant curves READ curves NOTIFY valuesChanged)
    Q_PROPERTY(QVariant denoise READ denoise NOTIFY valuesChanged)

public:
    explicit AdjustmentSection(QObject* parent = nullptr);
    ~AdjustmentSection() override;

    QString toolText() const;
    void setToolText(const QString& tool);

    bool modified() const { return modified_; }
    RowsModel& rows() { return rows_; }
    QObject* rowsObject() { return &rows_; }
    int band() const { return band_; }
    void setBand(int band);
    RowsModel& bands() { return bands_; }
    QObject* bandsObject() { return &bands_; }

    // The value the slider at `row` wrote (already quantised and clamped by the slider).
    Q_INVOKABLE void write(int row, double value);
    Q_INVOKABLE void reset();
    QVariant curves() const;
    QVariant denoise() const;
    // Store the value in the shown photo's adjustments (neutral ones as absent), one setRecipe;
    // nothing without a shown photo. A curves value of another type is ignored.
    Q_INVOKABLE void writeCurves(const QVariant& curves);
    Q_INVOKABLE void writeDenoise(const QVariant& denoise);

    // Delegates the sections create, counted for the test that a drag creates none.
    Q_INVOKABLE static void noteDelegateCreated();
    static int delegatesCreated();

signals:
    void toolChanged();
    void modifiedChanged();
    void bandChanged();
    void valuesChanged();

private:
    void shownPhotoChanged() override { refresh(); }
    void inputReplaced(Input input) override;
    void refresh();
    // Changes the shown photo's resolved adjustments and writes the recipe.
    void writeAdjustments(const std::function<void(LookAdjustments&)>& change);

    const AdjustmentDescriptor* descriptor_ = nullptr;
    std::vector<AdjustmentSlider> sliders_;
    bool modified_ = false;
    int band_ = 1;
    RowsModel rows_;
    RowsModel bands_;
};

}  // namespace quorvel
