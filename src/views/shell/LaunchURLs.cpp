/*
 * Picks the links out of the loose launch arguments by the form of each word alone; nothing is
 * opened or parsed further, and order and duplicates stay as given.
 */
#include "views/shell/LaunchURLs.hpp"

namespace quorvel {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool looksLikeURL(std::string_view argument) {
    // RFC 3986 scheme: a letter, then letters, digits, "+", "-" or "."; then ":" and more.
    if (argument.empty() || !isAsciiLetter(argument[0])) return false;
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const char c = argument[i];
        // The first colon decides: "a:b" passes, while "a:" fails because nothing follows the
        // scheme.
        if (c == ':') return i + 1 < argument.size();
        if (!isAsciiLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // No colon was met, so a plain word such as "photo.jpg" ends here.
    return false;
}

std::vector<std::string> launchURLs(const std::vector<std::string>& looseArguments) {
    std::vector<std::string> urls;
    for (const auto& argument : looseArguments) {
        if (looksLikeURL(argument)) urls.push_back(argument);
    }
    return urls;
}

}  // namespace quorvel
