#pragma once
// One folder as the file panel sheet lists it: folders first, then files, each in the file
// manager's natural order; hidden entries (a leading ".") left out; files only of the allowed
// types. One level only, so a symbolic link back to a parent lists nothing twice. A folder
// that cannot be read is never shown half: the listing stays where it was and says so.
#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <string>
#include <vector>

#include "views/shell/FilePanelState.hpp"

namespace quorvel {

// A starting point of the sheet's sidebar.
struct PanelPlace {
    std::string title;
    std::filesystem::path path;
};

class FolderListing : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a file panel")
    Q_PROPERTY(QString folder READ folderText NOTIFY folderChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, IsFolderRole };

    // Files must end in one of the extensions (any case); empty: every file.
    explicit FolderListing(std::vector<std::string> allowedExtensions = {}, QObject* parent = nullptr);

    // Lists the folder; one that cannot be read leaves the listing as it was and sets the
    // error "The folder “name” can't be opened.". Whether it was listed.
    bool open(const std::filesystem::path& folder);
    // Reads the shown folder again; when it has gone, the nearest folder above it that can
    // be read is shown and the error names the one that went.
    Q_INVOKABLE void refresh();
    // The path field: anything the user typed (a leading "~" is the home folder).
    Q_INVOKABLE bool openPath(const QString& text);
    // A double click: a folder row opens that folder; a file row does nothing.
    Q_INVOKABLE bool openRow(int row);
    Q_INVOKABLE bool openParent();

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<PanelEntry>& entries() const { return entries_; }
    QString folderText() const;
    QString error() const { return error_; }

    // Home, Pictures and the root folder.
    static std::vector<PanelPlace> places();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void folderChanged();
    void errorChanged();

private:
    void setError(QString error);

    std::vector<std::string> allowedExtensions_;
    std::filesystem::path folder_;
    std::vector<PanelEntry> entries_;
    QString error_;
};

}  // namespace quorvel
