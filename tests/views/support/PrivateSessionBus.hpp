#pragma once
// A session bus of the test's own: `dbus-daemon --session` started with an argument array,
// its address read from the daemon, and the daemon ended with the object. Programs started
// with DBUS_SESSION_BUS_ADDRESS set to `address()` meet there, away from the user's bus.
#include <QProcess>
#include <QString>

#include <memory>

namespace quorvel::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not be started.
    const QString& address() const { return address_; }

private:
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

}  // namespace quorvel::testing
