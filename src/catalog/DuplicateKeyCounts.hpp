#pragma once
// How many photos of the library have each duplicate key (CatalogPhoto::duplicateKey): what
// the import asks for every file it offers. A library holds about one key per photo, so the
// table is kept compact: the key texts lie end to end in one buffer, and the open-addressing
// table holds small entries instead of one allocated node and one allocated key per photo.
// Reads like a map of key text to count.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

class DuplicateKeyCounts {
    struct Entry {
        std::size_t offset;    // of the key in text_
        std::uint32_t length;  // of the key
        int count;             // 0: removed
    };

public:
    using value_type = std::pair<std::string_view, int>;

    // Over the keys held (counts above zero), in no particular order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DuplicateKeyCounts::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return value_; }
        pointer operator->() const { return &value_; }
        const_iterator& operator++() {
            ++at_;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class DuplicateKeyCounts;
        const_iterator(const DuplicateKeyCounts* owner, std::size_t at) : owner_(owner), at_(at) { settle(); }
        void settle();

        const DuplicateKeyCounts* owner_ = nullptr;
        std::size_t at_ = 0;
        value_type value_;
    };
    using iterator = const_iterator;

    DuplicateKeyCounts() = default;

    // Room for `keys` keys of `textBytes` characters in all, so a table built whole never grows.
    void reserve(std::size_t keys, std::size_t textBytes);
    // Adds `n` (at least 1) to the key's count; a key not held is added with `n`.
    void add(std::string_view key, int n = 1);
    // Takes one from the key's count; at zero the key is no longer held. A key not held
    // changes nothing.
    void release(std::string_view key);
    void clear();
    // Gives back the spare room of a table that grew while it was built.
    void shrinkToFit();

    std::size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }
    // Throws std::out_of_range for a key not held.
    int at(std::string_view key) const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, entries_.size()); }

    // The same keys with the same counts.
    bool operator==(const DuplicateKeyCounts& other) const;
    bool operator==(const std::unordered_map<std::string, int>& other) const;

private:
    static std::uint32_t hashOf(std::string_view key);
    std::string_view keyOf(const Entry& entry) const { return std::string_view(text_).substr(entry.offset, entry.length); }
    std::size_t home(std::uint32_t hash) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_.size()) >> 32);
    }
    // The slot holding the key, or the empty slot where it would go.
    std::size_t slotOf(std::string_view key, std::uint32_t hash) const;
    // Rebuilds the table for `keys` keys, dropping removed entries and their texts.
    void rebuild(std::size_t keys);

    std::string text_;
    std::vector<Entry> entries_;
    // Linear probing over slots of (entry index + 1, key hash); index 0 marks an empty slot.
    struct Slot {
        std::uint32_t entry = 0;
        std::uint32_t hash = 0;
    };
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
};

}  // namespace quorvel
