#pragma once
// The Crop section: the crop tool toggle (written to the edit session only when it changes),
// Rotate left and right, Flip, the Straighten slider's value and write, the Aspect lock
// (the model's cropLock only: no recipe change, no undo step), the three print buttons with
// their highlight, and the reset. Each recipe action looks the active photo up when it runs
// and calls setRecipe once; a Straighten drag's writes fall inside the slider's open edit.
#include <QStringList>
#include <QVariantList>

#include <functional>

#include "views/panels/CropEdits.hpp"
#include "views/panels/PhotoSectionLogic.hpp"

namespace quorvel {

class CropSectionLogic : public PhotoSectionLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cropToolActive READ cropToolActive WRITE setCropToolActive NOTIFY changed)
    Q_PROPERTY(double straighten READ straighten NOTIFY changed)
    // "Free", "Original", "1 : 1" ... in CropLock order, and the model's lock among them.
    Q_PROPERTY(QStringList lockTitles READ lockTitles CONSTANT)
    Q_PROPERTY(int lockIndex READ lockIndex WRITE setLockIndex NOTIFY changed)
    // The print buttons: title and lit, in order Square, Mini, Wide.
    Q_PROPERTY(QVariantList printButtons READ printButtons NOTIFY changed)

public:
    using PhotoSectionLogic::PhotoSectionLogic;

    bool modified() const override;
    bool cropToolActive() const;
    void setCropToolActive(bool on);
    double straighten() const;
    static QStringList lockTitles();
    int lockIndex() const;
    void setLockIndex(int index);
    QVariantList printButtons() const;

    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    Q_INVOKABLE void flip();
    // The slider's write (whole degrees, already clamped by the slider).
    Q_INVOKABLE void setStraighten(double angle);
    // The print button at `index` (Square, Mini, Wide).
    Q_INVOKABLE void setPrint(int index);
    void reset() override;

private:
    // Applies `change` to the active photo's stored recipe now; nothing without one.
    void apply(const std::function<LookRecipe(LookRecipe)>& change);
};

}  // namespace quorvel
