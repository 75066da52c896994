/*
 * Runs a dbus-daemon as a child process, keeps the address it prints and ends it on destruction,
 * by force if asking does not work within five seconds.
 */
#include "views/support/PrivateSessionBus.hpp"

namespace quorvel::testing {

PrivateSessionBus::PrivateSessionBus() : daemon_(std::make_unique<QProcess>()) {
    daemon_->setProgram(QStringLiteral("dbus-daemon"));
    daemon_->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_->start();
    if (!daemon_->waitForStarted(10000)) return;
    // Output can arrive in pieces, so this waits for a whole line; a failed or timed-out wait ends
    // the loop.
    while (!daemon_->canReadLine() && daemon_->waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_->state() == QProcess::NotRunning) return;
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) {
        daemon_->kill();
        daemon_->waitForFinished(5000);
    }
}

}  // namespace quorvel::testing
