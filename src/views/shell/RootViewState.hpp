#pragma once
// The main window's root view as the QML binds it: which workspace shows, whether the sidebar
// column shows (its own state: all columns at creation, then set by each workspace change and
// by the View menu), the import sheet's identity, the remove confirmation's texts, the library
// alert and the drop of files. The sheet flags, the inspector and the filter text are the
// model's own properties.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "appmodel/Workspace.hpp"

namespace quorvel {

class AppModel;

class RootViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool editWorkspace READ editWorkspace NOTIFY refreshed)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY sidebarVisibleChanged)
    Q_PROPERTY(bool importShown READ importShown NOTIFY refreshed)
    Q_PROPERTY(QString importSourceID READ importSourceID NOTIFY refreshed)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY refreshed)
    Q_PROPERTY(bool removeOffersTrash READ removeOffersTrash NOTIFY refreshed)
    Q_PROPERTY(QString removeMessage READ removeMessage NOTIFY refreshed)
    Q_PROPERTY(bool libraryAlertShown READ libraryAlertShown NOTIFY refreshed)
    Q_PROPERTY(QString libraryError READ libraryError NOTIFY refreshed)

public:
    explicit RootViewState(QObject* parent = nullptr);
    ~RootViewState() override;

    QObject* model() const;
    void setModel(QObject* model);

    bool editWorkspace() const;
    bool sidebarVisible() const { return sidebarVisible_; }
    void setSidebarVisible(bool visible);
    bool importShown() const;
    QString importSourceID() const;
    QString removeTitle() const;
    bool removeOffersTrash() const;
    QString removeMessage() const;
    bool libraryAlertShown() const;
    QString libraryError() const;

    // Closing the import sheet, however it closes.
    Q_INVOKABLE void dismissImport();
    // One of the confirmation's two actions.
    Q_INVOKABLE void confirmRemoval(bool moveLibraryCopiesToTrash);
    // "OK" or any other dismissal of the "Library" alert.
    Q_INVOKABLE void clearLibraryError();
    // A drop on the window: the local files it carries become the import source; a drop with
    // none changes nothing. Always accepted.
    Q_INVOKABLE bool drop(const QList<QUrl>& urls, const QString& text);
    // The export sheet's photos, read when its content is built.
    Q_INVOKABLE QStringList targetIDs() const;

    // The inspector column's width bounds; dragged below half its minimum it closes.
    static constexpr double kInspectorMinimum = 280;
    Q_INVOKABLE bool inspectorClosesAt(double width) const { return width < kInspectorMinimum / 2; }

signals:
    void modelChanged();
    void refreshed();
    void sidebarVisibleChanged();

private:
    void modelDidChange();

    QPointer<AppModel> model_;
    QMetaObject::Connection connection_;
    std::optional<Workspace> lastWorkspace_;
    bool sidebarVisible_ = true;
};

}  // namespace quorvel
