#pragma once
// The heal panel's logic: the "Mark on photo" switch, the spot count, the size slider's value,
// "Undo Last", "Clear All" and their enabled states, so that HealControls.qml only lays out.
// Everything is derived from the model's edit session and the catalog's photo on every change;
// recipes are written only through AppModel::setRecipe (one undo step each). Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

class HealControlsLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The AppModel (any other object counts as none).
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    // The photo whose spots the panel counts, as UUID text; empty for none.
    Q_PROPERTY(QString photoID READ photoIDText WRITE setPhotoIDText NOTIFY changed)
    Q_PROPERTY(bool markOnPhoto READ markOnPhoto WRITE setMarkOnPhoto NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(int spotCount READ spotCount NOTIFY changed)
    Q_PROPERTY(QString spotCountText READ spotCountText NOTIFY changed)
    Q_PROPERTY(bool buttonsEnabled READ buttonsEnabled NOTIFY changed)
    Q_PROPERTY(double sizeValue READ sizeValue NOTIFY changed)
    Q_PROPERTY(QString hint READ hint CONSTANT)

public:
    explicit HealControlsLogic(QObject* parent = nullptr);

    // The size slider's range.
    static constexpr double kSizeLower = 1;
    static constexpr double kSizeUpper = 12;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QString photoIDText() const;
    void setPhotoIDText(const QString& text);
    void setPhotoID(std::optional<Uuid> id);

    // On while the heal tool owns the canvas; on sets it, off sets none.
    bool markOnPhoto() const;
    void setMarkOnPhoto(bool on);
    bool working() const;
    int spotCount() const;
    // "1 spot", otherwise "n spots" (plain digits).
    static QString spotCountText(int count);
    QString spotCountText() const { return spotCountText(spotCount()); }
    // "Undo Last" and "Clear All": spots to remove and no heal running.
    bool buttonsEnabled() const { return spotCount() > 0 && !working(); }
    // healRadius as the size slider shows it: clamped to 1 ... 12.
    double sizeValue() const;
    static QString hint();

    // The size slider wrote `value`: clamped to 1 ... 12 and stored when it differs.
    Q_INVOKABLE void writeSize(double value);
    // Remove the last heal spot / all heal spots of the active photo: one setRecipe each.
    Q_INVOKABLE void undoLast();
    Q_INVOKABLE void clearAll();

signals:
    void changed();

private:
    void connectModel();

    QPointer<AppModel> model_;
    std::optional<Uuid> photoID_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace quorvel
