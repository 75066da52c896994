#pragma once
// The plain string order: Unicode code points of the NFC forms, compared one by one. Case
// counts ("Zulu" before "alpha") and no locale is consulted, so the order is the same on
// every machine. Used for lists that must not depend on the user's language settings.
#include <string_view>

namespace quorvel {

// True when `a` sorts strictly before `b`. Canonically equal texts are neither before the
// other, so a stable sort keeps their relative order.
bool plainLess(std::string_view a, std::string_view b);

}  // namespace quorvel
