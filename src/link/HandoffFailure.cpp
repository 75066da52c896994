/*
 * Turns a failure into its user-facing sentence, chosen by kind; only file-system errors take
 * their wording from the system, and a decoder's or encoder's detail stays out of the text.
 */
#include "link/HandoffFailure.hpp"

// Every user-facing text of the handoff store is here.
namespace quorvel {

namespace {
constexpr std::string_view kUnavailable = "Handoff folder unavailable";
constexpr std::string_view kInvalidItem = "This iPhone handoff is incomplete or uses an unsupported format.";
constexpr std::string_view kUnreadable = "The data couldn't be read because it isn't in the correct format.";
constexpr std::string_view kUnwritable = "The data couldn't be written because it isn't in the correct format.";
}  // namespace

std::string_view description(HandoffError error) {
    switch (error) {
    case HandoffError::unavailable: return kUnavailable;
    case HandoffError::invalidItem: return kInvalidItem;
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return kInvalidItem;
}

HandoffFailure HandoffFailure::undecodable(std::string detail) { return {Kind::undecodable, std::move(detail)}; }

HandoffFailure HandoffFailure::unencodable(std::string detail) { return {Kind::unencodable, std::move(detail)}; }

std::optional<HandoffError> HandoffFailure::handoffError() const {
    // The kind must be checked because error_ holds invalidItem by default in the other kinds.
    if (kind_ == Kind::handoff) return error_;
    return std::nullopt;
}

std::string HandoffFailure::description() const {
    switch (kind_) {
    // Qualified because the member description hides the free function of that name.
    case Kind::handoff: return std::string(quorvel::description(error_));
    case Kind::fileSystem: return system_.message();
    case Kind::undecodable: return std::string(kUnreadable);
    case Kind::unencodable: return std::string(kUnwritable);
    }
    return std::string(kUnreadable);
}

}  // namespace quorvel
