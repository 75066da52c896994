/*
 * Splits a URL into views of the caller's text and compares or looks up its escaped parts without
 * building decoded strings. splitUrl checks the alphabet and every escape before it cuts anything,
 * and the decoder relies on that check. firstQueryValue then compares item names through
 * percentDecodedMatches, which pulls one decoded byte at a time from PercentDecodedBytes. The text
 * must outlive the views returned.
 */
#include "platform/text/Url.hpp"

#include "platform/base/AsciiText.hpp"

namespace quorvel {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters a URL may hold (RFC 3986, "%" only as a valid escape).
bool isUrlCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

}  // namespace

// Reads two characters after a "%" without a bounds or digit check, so `raw_` must have passed
// splitUrl. "%2F" gives 2 * 16 + 15 = 47, a "/", and moves three places. At the end `c` is left as
// it was.
bool PercentDecodedBytes::next(char& c) {
    if (pos_ >= raw_.size()) return false;
    if (raw_[pos_] == '%') {
        c = static_cast<char>(hexValue(raw_[pos_ + 1]) * 16 + hexValue(raw_[pos_ + 2]));
        pos_ += 3;
    } else {
        c = raw_[pos_++];
    }
    return true;
}

bool percentDecodedMatches(std::string_view raw, std::string_view expected, bool foldCase, bool whole) {
    PercentDecodedBytes bytes(raw);
    char c;
    for (char e : expected) {
        if (!bytes.next(c)) return false;
        // Only the decoded side is folded, so an upper-case letter in `expected` can never match
        // when `foldCase` is set.
        if (foldCase ? asciiLower(c) != e : c != e) return false;
    }
    // For a whole match the decoder must be used up too: "ab" matches "a" as a prefix but not as a
    // whole.
    return !whole || !bytes.next(c);
}

std::optional<UrlComponents> splitUrl(std::string_view url) {
    bool seenFragment = false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (!isUrlCharacter(c)) return std::nullopt;
        // The length test comes first so that the two digit reads stay inside the text; "%4" at
        // the end is refused here.
        if (c == '%' && (i + 2 >= url.size() || hexValue(url[i + 1]) < 0 || hexValue(url[i + 2]) < 0))
            return std::nullopt;
        if (c == '#') {
            if (seenFragment) return std::nullopt;
            seenFragment = true;
        }
    }
    UrlComponents parts;
    const std::size_t colon = url.find(':');
    // The first colon ends the scheme. In "a/b:c" that would make the scheme "a/b", which the loop
    // below refuses for its slash.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    parts.scheme = url.substr(0, colon);
    for (std::size_t i = 0; i < parts.scheme.size(); ++i) {
        const char c = parts.scheme[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes before the query is looked for, so a "?" after "#" does not start one:
    // "a:b#c?d" has path "b" and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        parts.query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        std::string_view hostText = authority;
        const std::size_t bracket = authority.rfind(']');
        const std::size_t portColon = authority.rfind(':');
        // A colon inside brackets belongs to an IPv6 address. "[::1]:80" has its last colon after
        // the bracket and gives host "[::1]"; in "[::1]" alone the last colon comes before it and
        // nothing is cut. An empty port, as in "h:", passes.
        if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
            for (char c : authority.substr(portColon + 1))
                if (c < '0' || c > '9') return std::nullopt;
            hostText = authority.substr(0, portColon);
        }
        if (!hostText.empty()) parts.host = hostText;
    }
    parts.path = rest;
    return parts;
}

// With "a=1&b&a=2", name "a" gives "1", "b" gives no value but sets `found`, and "c" gives no
// value and leaves it false. The value runs from the first "=", so "a=b=c" yields "b=c".
std::optional<std::string_view> firstQueryValue(std::string_view query, std::string_view name, bool& found) {
    found = false;
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const std::size_t eq = item.find('=');
        if (percentDecodedMatches(item.substr(0, eq), name, false, true)) {
            found = true;
            if (eq == std::string_view::npos) return std::nullopt;
            return item.substr(eq + 1);
        }
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace quorvel
