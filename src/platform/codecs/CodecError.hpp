#pragma once
// The one error type every codec throws, so callers can map failures to their own messages
// without parsing text. Outside bytes never crash a codec: they end in one of these.
#include <stdexcept>
#include <string>

namespace quorvel {

enum class CodecErrorKind {
    invalidSource,      // empty, truncated, garbage or undecodable data; unknown type
    invalidDimensions,  // a declared size outside the pixel limits (checked before allocating)
    rawUnavailable,     // not RAW data this decoder reads, or the RAW decoder produced nothing
    unsupported,        // a format or setting this build cannot handle
    encodingFailed,     // an encoder or metadata writer failed
    ioFailed,           // a file could not be written
};

class CodecError : public std::runtime_error {
public:
    CodecError(CodecErrorKind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    CodecErrorKind kind() const { return kind_; }

private:
    CodecErrorKind kind_;
};

}  // namespace quorvel
