#pragma once
// Errors of the catalog records' JSON forms. Decoding is strict: the first missing required
// key, mistyped value, unknown enumeration text, or malformed UUID or date fails the whole
// record. Encoding fails only for a number that JSON cannot hold (NaN, infinity) or text
// that is not valid UTF-8.
#include <stdexcept>
#include <string>

namespace quorvel {

class CatalogDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CatalogEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel
