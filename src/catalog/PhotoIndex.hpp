#pragma once
// Photo id to its position in the catalog's photo list. One open-addressing
// table of (id, position) slots, about 25 bytes a photo, with no allocation per photo: a
// library holds a million photos, and a node-based map took more than twice that and one
// allocation each. Reads like a map of id to position.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class PhotoIndex {
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    struct Slot {
        Uuid id;
        std::uint32_t position = kEmpty;
    };

public:
    using value_type = std::pair<Uuid, std::size_t>;

    // A found entry, or end(); holds a copy of the entry, not a reference into the table.
    class const_iterator {
    public:
        const_iterator() = default;
        const value_type& operator*() const { return value_; }
        const value_type* operator->() const { return &value_; }
        bool operator==(const const_iterator& other) const { return found_ == other.found_ && value_ == other.value_; }

    private:
        friend class PhotoIndex;
        explicit const_iterator(const Slot& slot) : found_(true), value_(slot.id, slot.position) {}
        bool found_ = false;
        value_type value_{};
    };

    PhotoIndex() = default;

    // Room for `photos` ids, so a table built whole never grows.
    void reserve(std::size_t photos);
    // Adds the id at `position`; false (and nothing changed) when the id is already held.
    bool insert(const Uuid& id, std::size_t position);
    // Sets the id's position, adding the id when it is not held.
    void assign(const Uuid& id, std::size_t position);
    // Removes the id; an id not held changes nothing.
    void erase(const Uuid& id);
    void clear();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator find(const Uuid& id) const;
    const_iterator end() const { return const_iterator(); }
    bool contains(const Uuid& id) const { return find(id) != end(); }
    // Throws std::out_of_range for an id not held.
    std::size_t at(const Uuid& id) const;

    // The same ids at the same positions.
    bool operator==(const std::unordered_map<Uuid, std::size_t>& other) const;

private:
    std::size_t home(const Uuid& id) const;
    std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
    // The slot holding the id, or the empty slot where it would go.
    std::size_t slotOf(const Uuid& id) const;
    void rehash(std::size_t photos);
    static std::uint32_t checkedPosition(std::size_t position);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace quorvel
