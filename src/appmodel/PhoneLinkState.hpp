#pragma once
// The phone link server as the views observe it (AppModel's `iPhoneSync` property): its seven
// published fields as properties, announced by changed() after the server stored a change,
// and its two operations. Absent texts read as an undefined QVariant. Main thread only; the
// server must outlive this object.
#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class PhoneLinkServer;

class PhoneLinkState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY changed)
    // Grouped form "ABCD-EFGH-JKMN-PQ23"; empty when no code could be made.
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(bool isListening READ isListening NOTIFY changed)
    Q_PROPERTY(QVariant status READ status NOTIFY changed)
    Q_PROPERTY(QVariant activity READ activity NOTIFY changed)
    Q_PROPERTY(int receivedThisSession READ receivedThisSession NOTIFY changed)
    Q_PROPERTY(QVariant lastDevice READ lastDevice NOTIFY changed)

public:
    explicit PhoneLinkState(PhoneLinkServer& server, QObject* parent = nullptr);

    PhoneLinkServer& server() const { return server_; }
    bool isOn() const;
    QString code() const;
    bool isListening() const;
    QVariant status() const;
    QVariant activity() const;
    int receivedThisSession() const;
    QVariant lastDevice() const;

    // The switch: stores the choice, then starts or stops the listener.
    Q_INVOKABLE void setEnabled(bool on);
    // A new pairing code; the listener restarts with it.
    Q_INVOKABLE void makeNewCode();

signals:
    void changed();

private:
    PhoneLinkServer& server_;
    Connection didChange_;
};

}  // namespace quorvel
