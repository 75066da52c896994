/*
 * Speaks both ends of the org.freedesktop.Application exchange. On the receiving side the
 * service's slots pass incoming calls to two callbacks, once claim() has exported the object and
 * taken the bus name. On the sending side forward() packs a launch's links into one blocking call
 * to that name. Both functions work on the connection the caller passes in and report failure as
 * false.
 */
#include "views/shell/SingleInstance.hpp"

#include <QDBusMessage>

namespace quorvel {

ApplicationService::ApplicationService(std::function<void(const std::string&)> open, std::function<void()> activate,
                                       QObject* parent)
    : QObject(parent), open_(std::move(open)), activate_(std::move(activate)) {}

void ApplicationService::Activate(const QVariantMap&) {
    if (activate_) activate_();
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&) {
    for (const QString& uri : uris) {
        if (open_) open_(uri.toStdString());
    }
}

void ApplicationService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

namespace SingleInstance {

bool forward(QDBusConnection& bus, const std::vector<std::string>& urls, int timeoutMs) {
    if (!bus.isConnected()) return false;
    const QString interface = QStringLiteral("org.freedesktop.Application");
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kApplicationBusName),
                                                       QString::fromLatin1(kApplicationObjectPath), interface,
                                                       urls.empty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // Nothing is started on our behalf: only a running instance may answer.
    call.setAutoStartService(false);
    QStringList uris;
    for (const auto& url : urls) uris << QString::fromStdString(url);
    if (urls.empty()) {
        call << QVariantMap();
    } else {
        // Open takes the links and a platform data map, Activate the map alone; the arguments have
        // to match the slot's signature or no method is found.
        call << uris << QVariantMap();
    }
    // Blocks the calling thread; an error, a missing holder and a timeout come back as another
    // message type than ReplyMessage.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool claim(QDBusConnection& bus, ApplicationService& service) {
    if (!bus.isConnected()) return false;
    const QString path = QString::fromLatin1(kApplicationObjectPath);
    // The object goes up before the name is asked for, so a call arriving as soon as the name is
    // owned finds it in place.
    if (!bus.registerObject(path, &service, QDBusConnection::ExportAllSlots)) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    constexpr uint kDoNotQueue = 4;
    constexpr uint kPrimaryOwner = 1;
    request << QString::fromLatin1(kApplicationBusName) << kDoNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, kForwardTimeoutMs);
    // A name already taken still brings a normal reply, with code 3 for "exists", so the reply's
    // type alone does not prove ownership.
    const bool owner = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().first().toUInt() == kPrimaryOwner;
    if (!owner) bus.unregisterObject(path);
    return owner;
}

}  // namespace SingleInstance
}  // namespace quorvel
