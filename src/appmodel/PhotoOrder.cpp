#include "appmodel/PhotoOrder.hpp"

#include <algorithm>

namespace quorvel {

bool lessByDateThenName(Date aDate, std::string_view aName, Date bDate, std::string_view bName) {
    if (aDate != bDate) return aDate < bDate;
    if (aName == bName) return false;
    return plainLess(aName, bName);
}

void sortPairsByScoreDescending(std::vector<std::pair<Uuid, double>>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace quorvel
