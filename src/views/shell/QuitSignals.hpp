#pragma once
// SIGTERM (sent when the user logs out) and SIGINT as quit requests. The handler only writes
// a byte to a pipe; the Qt event loop reads it and calls `onSignal` once per signal, so the
// quit check runs on the main thread like Ctrl+Q. One instance at a time; the destructor
// puts the previous handlers back.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvel {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;
    // False when the pipe or the handlers could not be set up (the signals keep their default).
    bool installed() const { return installed_; }

private:
    void drain();

    std::function<void()> onSignal_;
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace quorvel
