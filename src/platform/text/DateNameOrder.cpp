/*
 * Settles the order by date, and asks plainLess about the names only when dates tie and names
 * differ.
 */
#include "platform/text/DateNameOrder.hpp"

#include "platform/text/PlainOrder.hpp"

namespace quorvel {

bool lessByDateThenName(Date aDate, std::string_view aName, Date bDate, std::string_view bName) {
    if (aDate != bDate) return aDate < bDate;
    if (aName == bName) return false;
    return plainLess(aName, bName);
}

}  // namespace quorvel
