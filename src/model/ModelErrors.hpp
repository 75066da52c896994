#pragma once
// Typed failures of the develop records' JSON forms.
#include <stdexcept>
#include <string>

namespace quorvel {

// A record holds a value that JSON cannot carry (NaN or infinity); nothing is written.
struct ModelEncodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A required part of a record is missing or damaged; the record as a whole is refused.
struct ModelDecodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel
