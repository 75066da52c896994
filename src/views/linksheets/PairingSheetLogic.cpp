/*
 * Translates the link state into the pairing sheet's texts and flags, reading it afresh on each
 * call. The one piece of state held here is whether the new-code confirmation is open. The sheet's
 * actions go to the link state or the clipboard, and the link state's changes are passed on as
 * this object's own changed().
 */
#include "views/linksheets/PairingSheetLogic.hpp"

#include <utility>

#include "appmodel/PhoneLinkState.hpp"
#include "views/shell/Clipboard.hpp"

namespace quorvel {

PairingSheetLogic::PairingSheetLogic(PhoneLinkState& sync, Clipboard& clipboard, std::function<void()> dismiss,
                                           QObject* parent)
    : QObject(parent), sync_(sync), clipboard_(clipboard), dismiss_(std::move(dismiss)) {
    connect(&sync_, &PhoneLinkState::changed, this, &PairingSheetLogic::changed);
}

bool PairingSheetLogic::isOn() const { return sync_.isOn(); }
QString PairingSheetLogic::code() const { return sync_.code(); }
bool PairingSheetLogic::dotListening() const { return sync_.isListening(); }

bool PairingSheetLogic::unannounced() const {
    // The server keeps listening when the announcement fails and says so in its status line;
    // a phone that does not know the address will not find the computer meanwhile.
    return sync_.isListening() && sync_.status().toString().startsWith(QLatin1String(kAnnouncementFailed));
}

bool PairingSheetLogic::dotReady() const { return sync_.isListening() && !unannounced(); }

// The first case that applies wins, so an activity hides even the announcement warning. An invalid
// QVariant stands for "none" in both activity and last device.
QString PairingSheetLogic::statusText() const {
    if (const QVariant activity = sync_.activity(); activity.isValid()) return activity.toString();
    if (unannounced()) return QStringLiteral("Not announced: your iPhone may not find this computer");
    if (sync_.isListening()) {
        const QVariant device = sync_.lastDevice();
        return QStringLiteral("Ready for ") + (device.isValid() ? device.toString() : QStringLiteral("your iPhone"));
    }
    return QStringLiteral("Starting…");
}

bool PairingSheetLogic::showsCountLine() const { return sync_.isOn() && sync_.receivedThisSession() > 0; }

QString PairingSheetLogic::countLine() const {
    return QString::number(sync_.receivedThisSession()) + QStringLiteral(" received since Quorvel opened.");
}

bool PairingSheetLogic::showsStatusLine() const { return sync_.status().isValid(); }
QString PairingSheetLogic::statusLine() const { return sync_.status().toString(); }

void PairingSheetLogic::setEnabled(bool on) {
    // Forwards only a real difference, so a switch that reports back the state it was just given
    // causes no second call.
    if (on != sync_.isOn()) sync_.setEnabled(on);
}

void PairingSheetLogic::copyCode() {
    const QString code = sync_.code();
    // An empty code leaves the clipboard's present content alone.
    if (!code.isEmpty()) clipboard_.setText(code);
}

void PairingSheetLogic::beginNewCode() {
    if (!sync_.isOn() || confirmNewCode_) return;
    confirmNewCode_ = true;
    emit changed();
}

// The confirmation closes and is announced before the new code is made, so changes caused by
// makeNewCode() find it closed already. A second answer stops at the first test, so one question
// makes at most one code.
void PairingSheetLogic::answerNewCode(bool makeNew) {
    if (!confirmNewCode_) return;
    confirmNewCode_ = false;
    emit changed();
    if (makeNew) sync_.makeNewCode();
}

void PairingSheetLogic::done() {
    if (dismiss_) dismiss_();
}

}  // namespace quorvel
