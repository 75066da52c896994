#pragma once
// One running Quorvel per session, over the session bus. A plain launch claims the name
// app.quorvel.Quorvel (never queueing for it) and serves org.freedesktop.Application there.
// A launch that finds the name taken hands its links to the holder (`Open`, or `Activate`
// with none) and exits when the holder answered. No bus, or no answer within the wait: the
// launch runs alone.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace quorvel {

inline constexpr const char* kApplicationBusName = "app.quorvel.Quorvel";
inline constexpr const char* kApplicationObjectPath = "/app/quorvel/Quorvel";
// How long a later launch waits for the running instance to answer.
inline constexpr int kForwardTimeoutMs = 5000;

// org.freedesktop.Application as the running instance serves it: `Open` hands each link on in
// order, `Activate` raises the main window. Actions are not offered.
class ApplicationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationService(std::function<void(const std::string& url)> open, std::function<void()> activate,
                       QObject* parent = nullptr);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    std::function<void(const std::string&)> open_;
    std::function<void()> activate_;
};

namespace SingleInstance {

// Hands `urls` to the instance holding the name (`Activate` when there are none). True when it
// answered: this launch should exit. False with no bus, no holder, an error or no answer in
// `timeoutMs`.
bool forward(QDBusConnection& bus, const std::vector<std::string>& urls, int timeoutMs = kForwardTimeoutMs);
// Exports `service` and claims the name without queueing. False (and nothing left exported)
// when there is no bus or another process holds the name.
bool claim(QDBusConnection& bus, ApplicationService& service);

}  // namespace SingleInstance
}  // namespace quorvel
