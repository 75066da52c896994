#pragma once
// Settings given on the command line as "-key value" pairs. They override what is stored for
// the whole run and are never written back.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class ArgumentDomain {
public:
    ArgumentDomain() = default;
    // argv[0] is the program and is skipped. "-key value" takes the next argument as the value
    // unless that looks like another key (a "-" not followed by a number); a key with no value
    // and arguments not starting with "-" are ignored. A later pair wins.
    ArgumentDomain(int argc, const char* const* argv);
    // The arguments after the program name.
    explicit ArgumentDomain(const std::vector<std::string>& arguments);

    // The raw text given for `key`, or null.
    const std::string* value(std::string_view key) const;
    bool empty() const { return values_.empty(); }
    // The arguments that are neither a key with its value nor such a value, in order: loose
    // words such as links handed over by the desktop, and keys left without a value.
    const std::vector<std::string>& ignored() const { return ignored_; }

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::vector<std::string> ignored_;
};

}  // namespace quorvel
