#pragma once
// What the edit view shows, derived from the model on every change: the canvas and its bars
// while the active photo is in the catalog, else the empty state with its message and button;
// the on-device look bar while it is switched on and the crop tool is not active.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class AppModel;

class EditViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool hasActivePhoto READ hasActivePhoto NOTIFY changed)
    // The active photo's id (upper-case text), empty without one.
    Q_PROPERTY(QString activePhotoID READ activePhotoID NOTIFY changed)
    Q_PROPERTY(bool lookBarShown READ lookBarShown NOTIFY changed)
    Q_PROPERTY(bool libraryEmpty READ libraryEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptyButtonTitle READ emptyButtonTitle NOTIFY changed)
    Q_PROPERTY(QString emptyButtonSymbol READ emptyButtonSymbol NOTIFY changed)

public:
    explicit EditViewState(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    bool hasActivePhoto() const;
    QString activePhotoID() const;
    bool lookBarShown() const;
    bool libraryEmpty() const;
    QString emptyMessage() const;
    QString emptyButtonTitle() const;
    QString emptyButtonSymbol() const;
    // "Import Photos…" opens the import panel; "Open Library (G)" returns to the library.
    Q_INVOKABLE void emptyButtonClicked();

signals:
    void modelChanged();
    void changed();

private:
    AppModel* appModel() const;
    QPointer<QObject> model_;
};

}  // namespace quorvel
