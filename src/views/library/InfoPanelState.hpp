#pragma once
// The info panel's live state for QML: the active photo's header (InfoPanelLogic), the
// thumbnail version it has seen, and its histogram through InfoHistogramLoader. The version
// follows the catalog's published versions for the photo, consecutive equal values dropped;
// a change of photo takes the catalog's version of the new photo. The histogram is asked for
// under the larger of the two, so re-evaluating the panel or a change of another photo never
// recomputes it.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"
#include "views/library/InfoHistogramLoader.hpp"
#include "views/library/InfoPanelLogic.hpp"
#include "views/library/PhotoDesktopActions.hpp"

namespace quorvel {

class AppModel;

class InfoPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString photoID READ photoID NOTIFY changed)
    Q_PROPERTY(double aspect READ aspect NOTIFY changed)
    Q_PROPERTY(QString filename READ filename NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(bool badgeAmber READ badgeAmber NOTIFY changed)
    Q_PROPERTY(QString copyLine READ copyLine NOTIFY changed)
    // One map per row: title, value, monospaced.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString fullPath READ fullPath NOTIFY changed)
    Q_PROPERTY(bool pathAmber READ pathAmber NOTIFY changed)
    Q_PROPERTY(bool revealEnabled READ revealEnabled NOTIFY changed)
    Q_PROPERTY(bool relinkShown READ relinkShown NOTIFY changed)
    Q_PROPERTY(bool hasHistogram READ hasHistogram NOTIFY histogramChanged)
    // The histogram for the histogram view; undefined while there is none.
    Q_PROPERTY(QVariant histogram READ histogramVariant NOTIFY histogramChanged)

public:
    explicit InfoPanelState(QObject* parent = nullptr);
    ~InfoPanelState() override;

    QObject* model() const;
    void setModel(QObject* model);

    bool empty() const { return logic_.empty; }
    QString photoID() const;
    double aspect() const { return logic_.aspect; }
    QString filename() const { return logic_.filename; }
    QString badge() const { return logic_.badge; }
    bool badgeAmber() const { return logic_.badgeAmber; }
    QString copyLine() const { return logic_.copyLine; }
    QVariantList rows() const;
    QString path() const { return logic_.path; }
    QString fullPath() const { return logic_.fullPath; }
    bool pathAmber() const { return logic_.pathAmber; }
    bool revealEnabled() const { return logic_.revealEnabled; }
    bool relinkShown() const { return logic_.relinkShown; }
    bool hasHistogram() const { return loader_ && loader_->histogram().has_value(); }
    QVariant histogramVariant() const;
    const std::optional<Histogram>* histogram() const { return loader_ ? &loader_->histogram() : nullptr; }

    // "Reveal in File Manager" (ignored while the original is missing) and "Relink…".
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void relink();

    // The reveal goes through these actions; without them, through the ones installed in this
    // object's QML engine.
    void setDesktopActions(PhotoDesktopActions* actions) { desktop_ = actions; }
    // Seam: the histogram's services (the task pool and the real reader by default). Set
    // before the model.
    std::function<InfoHistogramServices(AppModel&)> makeHistogramServices;

    int activeThumbVersion() const { return activeThumbVersion_; }
    const InfoHistogramLoader* loader() const { return loader_.get(); }

signals:
    void modelChanged();
    void changed();
    void histogramChanged();

private:
    void refresh();
    void versionsChanged();

    QPointer<AppModel> model_;
    QPointer<PhotoDesktopActions> desktop_;
    InfoPanelLogic logic_{std::nullopt, false, QString()};
    std::optional<Uuid> photo_;
    bool appeared_ = false;
    int activeThumbVersion_ = 0;
    std::unique_ptr<InfoHistogramLoader> loader_;
    std::vector<Connection> connections_;
};

}  // namespace quorvel
