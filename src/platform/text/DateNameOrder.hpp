#pragma once
// The order of photos and import candidates by date, then by name.
#include "platform/base/Date.hpp"

#include <string_view>

namespace quorvel {

// Earlier date first; equal dates by plainLess of the names; identical names give false.
bool lessByDateThenName(Date aDate, std::string_view aName, Date bDate, std::string_view bName);

}  // namespace quorvel
