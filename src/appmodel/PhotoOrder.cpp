/*
 * Sorts id and score pairs in place, using a stable sort to preserve ties.
 */
#include "appmodel/PhotoOrder.hpp"

#include <algorithm>

namespace quorvel {

void sortPairsByScoreDescending(std::vector<std::pair<Uuid, double>>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace quorvel
