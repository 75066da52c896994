/*
 * Checks a constexpr table that maps enumerators to raw texts and back, built either from a list
 * of pairs or from the rows of a larger table.
 */
#include "platform/base/RawValueTable.hpp"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

enum class Fruit { apple, pear, plum };

// Order and spelling differ from the enumeration on purpose, so a lookup by position or by
// enumerator name would fail.
constexpr auto kFruitRaw = rawValueTable<Fruit>({{Fruit::pear, "pear"}, {Fruit::apple, "Apple"}, {Fruit::plum, "1:1"}});

struct FruitRow {
    Fruit fruit;
    std::string_view raw;
    int weight;
};
constexpr FruitRow kRows[] = {{Fruit::apple, "a", 150}, {Fruit::pear, "p", 180}, {Fruit::plum, "u", 60}};
// The member pointers pick the two columns; weight plays no part.
constexpr auto kRowRaw = RawValueTable<Fruit, 3>::fromRows(kRows, &FruitRow::fruit, &FruitRow::raw);

}  // namespace

// Lookups are usable in constant expressions, which the enumerations' headers rely on.
static_assert(kFruitRaw.rawValue(Fruit::apple) == "Apple");
static_assert(kFruitRaw.fromRaw("1:1") == Fruit::plum);
static_assert(kRowRaw.fromRaw("p") == Fruit::pear);

TEST(RawValueTable, ReadsBothWaysExactlyAndKeepsTheListedOrder) {
    for (Fruit f : kFruitRaw.cases()) EXPECT_EQ(kFruitRaw.fromRaw(kFruitRaw.rawValue(f)), f);
    EXPECT_EQ(kFruitRaw.cases()[0], Fruit::pear);  // the table's order, not the declaration's
    EXPECT_EQ(kRowRaw.cases()[2], Fruit::plum);
    // Near misses in case, length and trailing space: matching is exact.
    for (const char* text : {"apple", "APPLE", "pear ", "", "p"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(kFruitRaw.fromRaw(text));
    }
    // A value outside the table gives an empty text.
    EXPECT_EQ(kFruitRaw.rawValue(static_cast<Fruit>(7)), "");
}
