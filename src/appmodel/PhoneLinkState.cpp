/*
 * Shows the server's state as Qt properties by asking the server on each read, so there is no
 * second copy to keep in step, and relays its didChange as one signal for all fields.
 */
#include "appmodel/PhoneLinkState.hpp"

#include "link/PhoneLinkServer.hpp"

namespace quorvel {

namespace {

QVariant optionalText(const std::optional<std::string>& text) {
    // A present but empty text stays a valid QVariant, distinct from an absent one.
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

}  // namespace

PhoneLinkState::PhoneLinkState(PhoneLinkServer& server, QObject* parent) : QObject(parent), server_(server) {
    didChange_ = server_.didChange.connect([this] { emit changed(); });
}

bool PhoneLinkState::isOn() const { return server_.isOn(); }
QString PhoneLinkState::code() const { return QString::fromStdString(server_.code()); }
bool PhoneLinkState::isListening() const { return server_.isListening(); }
QVariant PhoneLinkState::status() const { return optionalText(server_.status()); }
QVariant PhoneLinkState::activity() const { return optionalText(server_.activity()); }
int PhoneLinkState::receivedThisSession() const { return server_.receivedThisSession(); }
QVariant PhoneLinkState::lastDevice() const { return optionalText(server_.lastDevice()); }

// Nothing is emitted here; changed() comes only through the server's didChange.
void PhoneLinkState::setEnabled(bool on) { server_.setEnabled(on); }
void PhoneLinkState::makeNewCode() { server_.makeNewCode(); }

}  // namespace quorvel
