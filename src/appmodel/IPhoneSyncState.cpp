/*
 * Passes each read and both operations straight to the server and keeps no copy of its fields, so
 * a getter returns what the server holds at that moment.
 */
#include "appmodel/IPhoneSyncState.hpp"

#include "link/PhoneLinkServer.hpp"

namespace quorvel {

namespace {

QVariant optionalText(const std::optional<std::string>& text) {
    // An absent text becomes an invalid QVariant, while a present but empty one stays a valid
    // string, so callers can tell them apart.
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

}  // namespace

IPhoneSyncState::IPhoneSyncState(PhoneLinkServer& server, QObject* parent) : QObject(parent), server_(server) {
    // One signal stands for all fields.
    didChange_ = server_.didChange.connect([this] { emit changed(); });
}

bool IPhoneSyncState::isOn() const { return server_.isOn(); }
QString IPhoneSyncState::code() const { return QString::fromStdString(server_.code()); }
bool IPhoneSyncState::isListening() const { return server_.isListening(); }
QVariant IPhoneSyncState::status() const { return optionalText(server_.status()); }
QVariant IPhoneSyncState::activity() const { return optionalText(server_.activity()); }
int IPhoneSyncState::receivedThisSession() const { return server_.receivedThisSession(); }
QVariant IPhoneSyncState::lastDevice() const { return optionalText(server_.lastDevice()); }

void IPhoneSyncState::setEnabled(bool on) { server_.setEnabled(on); }
void IPhoneSyncState::makeNewCode() { server_.makeNewCode(); }

}  // namespace quorvel
