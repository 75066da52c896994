#pragma once
// URL parts without resolving against a base, and percent-decoding that never allocates.
// Components are views into the text given; they keep their escapes until decoded.
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel {

struct UrlComponents {
    std::string_view scheme;
    std::optional<std::string_view> host;  // only for "scheme://host..."; never empty
    std::string_view path;
    std::optional<std::string_view> query;  // after "?", before "#"
};

// Nothing for a text that is not a URL: no scheme, a character outside the URL alphabet
// (RFC 3986), a "%" not followed by two hex digits, a second "#", or a port that is not a
// number. Userinfo and port are dropped from the host.
std::optional<UrlComponents> splitUrl(std::string_view url);

// Walks the percent-decoded bytes of a component that splitUrl accepted (every "%" starts
// a valid escape).
class PercentDecodedBytes {
public:
    explicit PercentDecodedBytes(std::string_view raw) : raw_(raw) {}
    // The next decoded byte in `c`; false at the end.
    bool next(char& c);

private:
    std::string_view raw_;
    std::size_t pos_ = 0;
};

// Whether the decoded component starts with (or, with `whole`, equals) `expected`; with
// `foldCase`, decoded ASCII upper-case letters compare as lower-case (`expected` is given
// in lower case).
bool percentDecodedMatches(std::string_view raw, std::string_view expected, bool foldCase, bool whole);

// The raw (still escaped) value of the first "&"-separated query item whose decoded name is
// exactly `name`. `found` says whether such an item exists; one without "=" has no value.
std::optional<std::string_view> firstQueryValue(std::string_view query, std::string_view name, bool& found);

}  // namespace quorvel
