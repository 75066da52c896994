#pragma once
// The plain orders the application model shares: by date then name, by score, by text.
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/text/DateNameOrder.hpp"
#include "platform/text/PlainOrder.hpp"

namespace quorvel {

// Largest score first; equal scores keep their order.
void sortPairsByScoreDescending(std::vector<std::pair<Uuid, double>>& pairs);

}  // namespace quorvel
