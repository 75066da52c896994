#pragma once
// The stored names ("raw values") of an enumeration's cases, listed once and read both ways.
// Tables are built at compile time; a case or a raw value listed twice fails the build.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

template <class E>
struct RawValueEntry {
    E value;
    std::string_view raw;
};

template <class E, std::size_t N>
class RawValueTable {
public:
    constexpr explicit RawValueTable(const RawValueEntry<E> (&entries)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            cases_[i] = entries[i].value;
            raws_[i] = entries[i].raw;
        }
        checkUnique();
    }

    // A table over rows that carry more columns than the raw value.
    template <class Row>
    static constexpr RawValueTable fromRows(const Row (&rows)[N], E Row::*value, std::string_view Row::*raw) {
        RawValueTable table;
        for (std::size_t i = 0; i < N; ++i) {
            table.cases_[i] = rows[i].*value;
            table.raws_[i] = rows[i].*raw;
        }
        table.checkUnique();
        return table;
    }

    // Empty for a value outside the enumeration's cases.
    constexpr std::string_view rawValue(E value) const {
        for (std::size_t i = 0; i < N; ++i)
            if (cases_[i] == value) return raws_[i];
        return {};
    }

    // Exact, case-sensitive match; any other text gives nothing.
    constexpr std::optional<E> fromRaw(std::string_view raw) const {
        for (std::size_t i = 0; i < N; ++i)
            if (raws_[i] == raw) return cases_[i];
        return std::nullopt;
    }

    // Every case in the table's order.
    constexpr std::span<const E> cases() const { return cases_; }

private:
    constexpr RawValueTable() = default;

    constexpr void checkUnique() const {
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t j = i + 1; j < N; ++j)
                if (cases_[i] == cases_[j] || raws_[i] == raws_[j]) duplicateEntry();
    }
    // Not constexpr, so reaching it while building a table is a compile error.
    static void duplicateEntry() {}

    std::array<E, N> cases_{};
    std::array<std::string_view, N> raws_{};
};

// rawValueTable<FlashGel>({{FlashGel::cto, "cto"}, ...}): the enumeration named, the size counted.
template <class E, std::size_t N>
constexpr RawValueTable<E, N> rawValueTable(const RawValueEntry<E> (&entries)[N]) {
    return RawValueTable<E, N>(entries);
}

}  // namespace quorvel
