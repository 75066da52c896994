/*
 * Turns paths into file URIs and hands them to the desktop's file manager over D-Bus. reveal()
 * sends one asynchronous call and returns at once; the reply is handled later on the event loop. A
 * missing bus connection and a failed call both end in openFolderOf() with the first path.
 */
#include "views/shell/FileRevealer.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// A call unanswered for this long finishes as an error, which triggers the folder fallback.
constexpr int kShowItemsTimeoutMs = 5000;

void openFolderOf(const fs::path& path) {
    QDesktopServices::openUrl(QUrl::fromEncoded(fileURI(path.parent_path()).toLatin1(), QUrl::StrictMode));
}

}  // namespace

QString fileURI(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    const std::string bytes = (ec ? path : absolute).lexically_normal().string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
}

DesktopFileRevealer::DesktopFileRevealer(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void DesktopFileRevealer::reveal(const std::vector<fs::path>& paths) {
    if (paths.empty()) return;
    if (!bus_.isConnected()) {
        openFolderOf(paths.front());
        return;
    }
    QStringList uris;
    for (const fs::path& path : paths) uris << fileURI(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous, so a slow file manager never stalls the window.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kShowItemsTimeoutMs), this);
    // The first path is copied into the handler, since the caller's list may be gone when the
    // reply comes. With this object as parent and context, destroying it also drops the pending
    // fallback.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [first = paths.front()](QDBusPendingCallWatcher* done) {
        if (done->isError()) openFolderOf(first);
        done->deleteLater();
    });
}

}  // namespace quorvel
