#pragma once
// The loupe as the QML binds it: the shown photo (the active one, even when filtered out,
// else the first visible one), its print's aspect (0.5 ... 2.2, 4:3 without a recorded size),
// the flag tints, the rating, the swatch ring, the look name and exposure summary; and each
// control's action, decided from the shown photo's own state and applied through the model
// to its targets. The loupe never changes the selection itself.
//
//   LoupeLogic { model: Env.model }
//   logic.photoID          // "" without a photo
//   logic.togglePick()     // none when the shown photo is a pick, else pick
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "catalog/ColorLabel.hpp"
#include "catalog/PhotoFlag.hpp"
#include "platform/base/Uuid.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;
class Catalog;

class LoupeLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString photoID READ photoID NOTIFY shownChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY shownChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY shownChanged)
    Q_PROPERTY(bool picked READ picked NOTIFY shownChanged)
    Q_PROPERTY(bool rejected READ rejected NOTIFY shownChanged)
    Q_PROPERTY(int rating READ rating NOTIFY shownChanged)
    // 0 none, 1 red ... 5 purple: the swatch that carries the ring.
    Q_PROPERTY(int colorLabel READ colorLabel NOTIFY shownChanged)
    Q_PROPERTY(QString lookName READ lookName NOTIFY shownChanged)
    Q_PROPERTY(QString exposureSummary READ exposureSummary NOTIFY shownChanged)
    // The swatches' help texts, red ... purple; swatch i stands for label i + 1.
    Q_PROPERTY(QStringList swatchNames READ swatchNames CONSTANT)

public:
    static constexpr double kMinimumAspect = 0.5;
    static constexpr double kMaximumAspect = 2.2;

    explicit LoupeLogic(QObject* parent = nullptr);

    QString photoID() const { return photo_ ? QString::fromStdString(photo_->id.text()) : QString(); }
    bool hasPhoto() const { return photo_.has_value(); }
    double aspect() const { return aspect_; }
    bool picked() const { return photo_ && photo_->flag == PhotoFlag::pick; }
    bool rejected() const { return photo_ && photo_->flag == PhotoFlag::reject; }
    int rating() const { return photo_ ? photo_->rating : 0; }
    int colorLabel() const { return photo_ ? static_cast<int>(photo_->colorLabel) : 0; }
    QString lookName() const { return lookName_; }
    QString exposureSummary() const { return exposureSummary_; }
    static QStringList swatchNames();

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void togglePick();
    Q_INVOKABLE void toggleReject();
    // A rating dot (1 ... 5): the current rating clears it.
    Q_INVOKABLE void rateDot(int dot);
    // Sets the targets' rating to `rating` (0 ... 5), as the star dots report it.
    Q_INVOKABLE void rate(int rating);
    // A swatch (1 red ... 5 purple): the current label clears it.
    Q_INVOKABLE void chooseSwatch(int label);
    // "Edit (E)" and a double click on the print.
    Q_INVOKABLE void edit();
    // The print's size at this aspect, as large as fits the stage inside its 28-point padding.
    Q_INVOKABLE static QSizeF printSize(double stageWidth, double stageHeight, double aspect);

    // ---- Decisions, for the view and its tests -------------------------------------------
    static std::optional<CatalogPhoto> shownPhoto(const std::optional<Uuid>& activeID, const Catalog& catalog,
                                                  const std::vector<Uuid>& visibleIDs);
    static double printAspect(int pixelWidth, int pixelHeight);
    static PhotoFlag pickAction(PhotoFlag current);
    static PhotoFlag rejectAction(PhotoFlag current);
    static ColorLabel swatchAction(ColorLabel current, ColorLabel swatch);

signals:
    void shownChanged();

private:
    void refresh() override;
    std::optional<CatalogPhoto> photo_;
    double aspect_ = 4.0 / 3.0;
    QString lookName_;
    QString exposureSummary_;
};

}  // namespace quorvel
