#pragma once
// The model's file panels as one FilePanel sheet over the main window. Unlike the toolkit's
// dialogs and the desktop portals, the sheet lets the user choose files and folders together.
// FilePanelSession is what one shown sheet binds to: the request's texts, the folder listing,
// the selection and the name field; it hands the chosen locations back exactly once.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>

#include "appmodel/FilePanels.hpp"
#include "views/shell/FilePanelState.hpp"
#include "views/shell/FolderListing.hpp"

namespace quorvel {

class FilePanelSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by QuickFilePanels")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmTitle READ confirmTitle CONSTANT)
    Q_PROPERTY(bool saving READ saving CONSTANT)
    Q_PROPERTY(quorvel::FolderListing* listing READ listing CONSTANT)
    Q_PROPERTY(QVariantList places READ places CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QList<int> selectedRows READ selectedRows NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    // Set while the sheet asks whether to replace an existing file.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY changed)

public:
    FilePanelSession(FilePanelRequest request, const std::filesystem::path& startFolder, FilePanels::Completion done,
                     QObject* parent = nullptr);
    // A sheet closed without an answer counts as cancelled.
    ~FilePanelSession() override;

    QString message() const;
    QString confirmTitle() const;
    bool saving() const { return state_.isSaving(); }
    FolderListing* listing() { return &listing_; }
    QVariantList places() const;
    QString name() const;
    void setName(const QString& name);
    QList<int> selectedRows() const { return selectedRows_; }
    bool canConfirm() const { return state_.canConfirm(); }
    QString replaceQuestion() const { return replaceQuestion_; }

    // A click selects the row alone; with `toggle` (Ctrl) it is added or removed where
    // several may be chosen.
    Q_INVOKABLE void clickRow(int row, bool toggle = false);
    // A double click opens a folder, or chooses a file as a confirm would.
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE bool isChoosable(int row) const;
    Q_INVOKABLE void openPlace(int index);
    Q_INVOKABLE bool openPath(const QString& text);
    Q_INVOKABLE void goUp();
    // Chooses the selection (or, saving, the name; an existing file is asked about first).
    Q_INVOKABLE void confirm();
    // The answer to the replace question.
    Q_INVOKABLE void answerReplace(bool replace);
    Q_INVOKABLE void cancel();

    // Where the listing stands, for the next panel.
    const std::filesystem::path& folder() const { return listing_.folder(); }

signals:
    void changed();
    // The answer is given; the sheet closes.
    void finished();

private:
    void updateSelection(QList<int> rows);
    void finish(std::vector<std::filesystem::path> chosen);

    FilePanelState state_;
    FolderListing listing_;
    QList<int> selectedRows_;
    QString replaceQuestion_;
    FilePanels::Completion done_;
};

// Made before the window (the model takes it at construction); until attach() every panel
// comes back cancelled.
class QuickFilePanels final : public FilePanels {
public:
    // The engine that loaded the window, and the window the sheet shows over.
    void attach(QQmlEngine& engine, QQuickWindow& window);
    // A panel shown while another is open cancels the other.
    void show(FilePanelRequest request, Completion done) override;
    // The sheet on screen, if any.
    FilePanelSession* session() const { return session_; }

private:
    QPointer<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;
    QPointer<FilePanelSession> session_;
    std::filesystem::path lastFolder_;
};

}  // namespace quorvel
