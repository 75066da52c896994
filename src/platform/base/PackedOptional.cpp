/*
 * Streams optional doubles and dates as short text for test output, writing nullopt when the value
 * is absent.
 */
#include "platform/base/PackedOptional.hpp"

#include <ostream>

namespace quorvel {

void printTo(const std::optional<double>& value, std::ostream* out) {
    // This tests presence, not the number, so a present 0.0 prints 0.
    if (value)
        *out << *value;
    else
        *out << "nullopt";
}

void printTo(const std::optional<Date>& value, std::ostream* out) {
    if (value)
        *out << "Date(" << value->secondsSinceReferenceDate << ")";
    else
        *out << "nullopt";
}

}  // namespace quorvel
