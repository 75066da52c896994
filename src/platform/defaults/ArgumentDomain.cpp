/*
 * Sorts command-line arguments in one pass into key-value pairs and leftovers, and answers lookups
 * from the pairs.
 */
#include "platform/defaults/ArgumentDomain.hpp"

#include <cctype>

namespace quorvel {
namespace {

bool isKey(const std::string& argument) {
    // A lone "-" is too short to be a key, so it can serve as a value.
    if (argument.size() < 2 || argument[0] != '-') return false;
    // "-3" and "-.5" are negative numbers, so values, not keys.
    const char next = argument[1];
    return !(std::isdigit(static_cast<unsigned char>(next)) || next == '.');
}

}  // namespace

ArgumentDomain::ArgumentDomain(int argc, const char* const* argv)
    : ArgumentDomain(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                              : std::vector<std::string>{}) {}

ArgumentDomain::ArgumentDomain(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        // With "-a -b 5 x", "-a" is ignored because a key follows it, "b" is stored with "5", and
        // "x" is ignored.
        if (!isKey(arguments[i]) || i + 1 >= arguments.size() || isKey(arguments[i + 1])) {
            ignored_.push_back(arguments[i]);
            continue;
        }
        values_.insert_or_assign(arguments[i].substr(1), arguments[i + 1]);
        ++i;
    }
}

const std::string* ArgumentDomain::value(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace quorvel
