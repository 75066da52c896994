#include "appmodel/PhotoOrder.hpp"

#include <algorithm>

#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {
bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

bool plainLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is scalar order; ASCII is already in NFC.
    if (isASCII(a) && isASCII(b)) return a < b;
    return nfc(a) < nfc(b);
}

bool lessByDateThenName(Date aDate, std::string_view aName, Date bDate, std::string_view bName) {
    if (aDate != bDate) return aDate < bDate;
    if (aName == bName) return false;
    return plainLess(aName, bName);
}

void sortPairsByScoreDescending(std::vector<std::pair<Uuid, double>>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace quorvel
