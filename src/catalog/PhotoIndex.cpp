/*
 * Looks up, adds and removes ids by linear probing: slotOf walks from an id's home slot, wrapping
 * at the end, until it meets the id or an empty slot. Growth keeps at least a fifth of the slots
 * empty, so that walk ends. A table without slots cannot be probed, so callers test for it first
 * or, like insert, grow it.
 */
#include "catalog/PhotoIndex.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace quorvel {

namespace {

// At most four ids in five slots, so probe runs stay short.
std::size_t slotCountFor(std::size_t photos) { return photos + photos / 4 + 8; }

}  // namespace

std::uint32_t PhotoIndex::checkedPosition(std::size_t position) {
    // kEmpty marks a free slot, so that value is refused along with anything wider than 32 bits.
    if (position >= kEmpty) throw std::length_error("too many photos for the index");
    return static_cast<std::uint32_t>(position);
}

std::size_t PhotoIndex::home(const Uuid& id) const {
    const std::uint64_t h = std::hash<Uuid>{}(id);
    const auto folded = static_cast<std::uint32_t>(h ^ (h >> 32));
    // Scales the 32-bit hash to the slot range without a division: 0x80000000 with 10 slots gives
    // 5.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(folded) * slots_.size()) >> 32);
}

std::size_t PhotoIndex::slotOf(const Uuid& id) const {
    std::size_t at = home(id);
    while (slots_[at].position != kEmpty && slots_[at].id != id) at = next(at);
    return at;
}

void PhotoIndex::reserve(std::size_t photos) {
    if (slotCountFor(photos) > slots_.size()) rehash(photos);
}

bool PhotoIndex::insert(const Uuid& id, std::size_t position) {
    const std::uint32_t stored = checkedPosition(position);
    // With no slots, 5 > 0 builds the first 10; the ninth id (45 > 40) grows them to 30. Growing
    // later would invalidate the slot reference.
    if ((size_ + 1) * 5 > slots_.size() * 4) rehash(2 * (size_ + 1));
    Slot& slot = slots_[slotOf(id)];
    if (slot.position != kEmpty) return false;
    slot = Slot{id, stored};
    ++size_;
    return true;
}

void PhotoIndex::assign(const Uuid& id, std::size_t position) {
    const std::uint32_t stored = checkedPosition(position);
    if (!slots_.empty()) {
        Slot& slot = slots_[slotOf(id)];
        if (slot.position != kEmpty) {
            slot.position = stored;
            return;
        }
    }
    insert(id, position);
}

void PhotoIndex::erase(const Uuid& id) {
    if (slots_.empty()) return;
    std::size_t hole = slotOf(id);
    if (slots_[hole].position == kEmpty) return;
    --size_;
    // Closes the gap by moving back each later id of the run that may live in it, so every id
    // stays reachable from its home slot without markers for removed ids.
    for (std::size_t at = next(hole); slots_[at].position != kEmpty; at = next(at)) {
        const std::size_t wanted = home(slots_[at].id);
        // With the hole at 8 and an id at 1 of 10 slots, home 9 stays, but home 7 moves because
        // its probe would stop at the hole.
        const bool staysPut = hole < at ? (hole < wanted && wanted <= at) : (hole < wanted || wanted <= at);
        if (staysPut) continue;
        slots_[hole] = slots_[at];
        hole = at;
    }
    slots_[hole] = Slot{};
}

void PhotoIndex::clear() {
    slots_.clear();
    size_ = 0;
}

PhotoIndex::const_iterator PhotoIndex::find(const Uuid& id) const {
    if (slots_.empty()) return end();
    const Slot& slot = slots_[slotOf(id)];
    return slot.position == kEmpty ? end() : const_iterator(slot);
}

std::size_t PhotoIndex::at(const Uuid& id) const {
    const const_iterator found = find(id);
    if (found == end()) throw std::out_of_range("no such photo id");
    return found->second;
}

bool PhotoIndex::operator==(const std::unordered_map<Uuid, std::size_t>& other) const {
    if (size_ != other.size()) return false;
    for (const auto& [id, position] : other) {
        const const_iterator found = find(id);
        if (found == end() || found->second != position) return false;
    }
    return true;
}

void PhotoIndex::rehash(std::size_t photos) {
    std::vector<Slot> old = std::move(slots_);
    // Homes depend on the slot count, so the ids are placed anew.
    slots_.assign(slotCountFor(std::max(photos, size_)), Slot{});
    for (const Slot& slot : old)
        if (slot.position != kEmpty) slots_[slotOf(slot.id)] = slot;
}

}  // namespace quorvel
