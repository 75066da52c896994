#pragma once
// Showing files in the file manager: every "Show Original in File Manager" and "Reveal in
// File Manager" item, and the export sheet's reveal of its files. Injected into the views like
// the alert presenter; tests record the calls or run the real one on a private bus.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

namespace quorvel {

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Shows these files selected in the file manager; nothing for an empty list.
    virtual void reveal(const std::vector<std::filesystem::path>& paths) = 0;
};

// The desktop's file manager: one org.freedesktop.FileManager1.ShowItems call for all the
// paths; when no file manager answers, the first path's folder is opened through
// QDesktopServices instead. No process is started.
class DesktopFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT

public:
    explicit DesktopFileRevealer(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    void reveal(const std::vector<std::filesystem::path>& paths) override;

private:
    QDBusConnection bus_;
};

// "file://" and the absolute path with every byte outside the unreserved characters and "/"
// percent-encoded, so any name (spaces, "#", "%", bytes that are not UTF-8) arrives intact.
QString fileURI(const std::filesystem::path& path);

}  // namespace quorvel
