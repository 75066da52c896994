#pragma once
// The pairing sheet's decisions over the link server's Qt face: which items show, the dot,
// the status texts, the count line and the new-code confirmation; the copy and the switch.
// PairingSheet.qml only binds. Every property is announced by changed(), after the
// server's change or the sheet's own. Main thread only.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvel {

class Clipboard;
class PhoneLinkState;

class PairingSheetLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PhoneServices")
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(bool isOn READ isOn NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    // The code box, the status row and "New Code…" show only while the link is on.
    Q_PROPERTY(bool showsCodeBox READ showsCodeBox NOTIFY changed)
    Q_PROPERTY(bool showsNewCode READ showsNewCode NOTIFY changed)
    // Green while listening, orange otherwise.
    Q_PROPERTY(bool dotListening READ dotListening NOTIFY changed)
    // Green only while listening and announced; amber (a warning) otherwise.
    Q_PROPERTY(bool dotReady READ dotReady NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool showsCountLine READ showsCountLine NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    // The server's status line, shown whether the switch is on or off.
    Q_PROPERTY(bool showsStatusLine READ showsStatusLine NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool confirmNewCode READ confirmNewCode NOTIFY changed)

public:
    static constexpr const char* kExplanation =
        "While Quorvel is open on this computer, your iPhone sends every original to this library, with its "
        "edits, whenever both are on the same network. Your iPhone can then free up space: it removes a RAW only "
        "after this computer has re-checked its copy.";

    // `dismiss` closes the sheet. The state and the clipboard must outlive this object.
    PairingSheetLogic(PhoneLinkState& sync, Clipboard& clipboard, std::function<void()> dismiss,
                         QObject* parent = nullptr);

    static QString explanation() { return QString::fromUtf8(kExplanation); }
    bool isOn() const;
    QString code() const;
    bool showsCodeBox() const { return isOn(); }
    bool showsNewCode() const { return isOn(); }
    bool dotListening() const;
    bool dotReady() const;
    // Listening, but the computer could not be announced on the local network.
    bool unannounced() const;
    // How the link server's status line begins when its announcement failed.
    static constexpr const char* kAnnouncementFailed = "iPhone Sync can't announce this computer";
    // The activity; else, while listening but not announced, a warning that the phone may not
    // find the computer; else, while listening, "Ready for " and the last device or "your
    // iPhone"; else "Starting…".
    QString statusText() const;
    bool showsCountLine() const;
    QString countLine() const;
    bool showsStatusLine() const;
    QString statusLine() const;
    bool confirmNewCode() const { return confirmNewCode_; }

    // The switch.
    Q_INVOKABLE void setEnabled(bool on);
    // Replaces the clipboard's content with the grouped code as plain text.
    Q_INVOKABLE void copyCode();
    // "New Code…": asks first.
    Q_INVOKABLE void beginNewCode();
    // The confirmation's answer: "New Code" makes one; either way the dialog closes.
    Q_INVOKABLE void answerNewCode(bool makeNew);
    // "Done" (and Return).
    Q_INVOKABLE void done();

signals:
    void changed();

private:
    PhoneLinkState& sync_;
    Clipboard& clipboard_;
    std::function<void()> dismiss_;
    bool confirmNewCode_ = false;
};

}  // namespace quorvel
