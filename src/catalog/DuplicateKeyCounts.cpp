/*
 * Counts keys with three structures that refer to one another: text_ holds the characters,
 * entries_ the place, length and count of each key, and slots_ finds an entry by its hash. Adding
 * a new key appends to the first two and fills a slot. Releasing a key's last use empties its slot
 * at once but leaves its entry with count 0 until rebuild() compacts the table. Changes can move
 * the text and renumber the entries, so string views and iterators obtained earlier must not be
 * used after one.
 */
#include "catalog/DuplicateKeyCounts.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace quorvel {

namespace {

// At most four keys in five slots, so probe runs stay short.
std::size_t slotCountFor(std::size_t keys) { return keys + keys / 4 + 8; }

}  // namespace

// Removed keys stay in entries_ with count 0 and are stepped over here. At the end value_ keeps
// its old content, so an end iterator must not be read.
void DuplicateKeyCounts::const_iterator::settle() {
    const std::vector<Entry>& entries = owner_->entries_;
    while (at_ < entries.size() && entries[at_].count == 0) ++at_;
    if (at_ < entries.size()) value_ = value_type(owner_->keyOf(entries[at_]), entries[at_].count);
}

// Folds the upper half of a 64-bit hash into the lower, so both halves count in the 32 bits a slot
// keeps.
std::uint32_t DuplicateKeyCounts::hashOf(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// home() scales the hash to the table: 0x80000000 with 10 slots gives slot 5. Needs a table with
// slots, which callers check first; the probe ends because some slots are always empty.
std::size_t DuplicateKeyCounts::slotOf(std::string_view key, std::uint32_t hash) const {
    std::size_t at = home(hash);
    for (;;) {
        const Slot& slot = slots_[at];
        if (slot.entry == 0 || (slot.hash == hash && keyOf(entries_[slot.entry - 1]) == key)) return at;
        if (++at == slots_.size()) at = 0;
    }
}

void DuplicateKeyCounts::reserve(std::size_t keys, std::size_t textBytes) {
    entries_.reserve(keys);
    text_.reserve(textBytes);
    if (slotCountFor(keys) > slots_.size()) rebuild(keys);
}

void DuplicateKeyCounts::add(std::string_view key, int n) {
    if (slots_.empty()) rebuild(0);
    const std::uint32_t hash = hashOf(key);
    std::size_t at = slotOf(key, hash);
    if (slots_[at].entry != 0) {
        entries_[slots_[at].entry - 1].count += n;
        return;
    }
    // Keeps a fifth of the slots empty. With the first 8 slots the seventh key is too many (35 >
    // 32), and rebuild(14) makes 14 + 3 + 8 = 25. The slot found before is then void and is looked
    // up again.
    if ((live_ + 1) * 5 > slots_.size() * 4) {
        rebuild(2 * (live_ + 1));
        at = slotOf(key, hash);
    }
    // Both numbers are stored in 32 bits. Checked before anything is appended, so a throw leaves
    // the counts as they were.
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() ||
        key.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many duplicate keys");
    entries_.push_back(Entry{text_.size(), static_cast<std::uint32_t>(key.size()), n});
    text_.append(key);
    slots_[at] = Slot{static_cast<std::uint32_t>(entries_.size()), hash};
    ++live_;
}

void DuplicateKeyCounts::release(std::string_view key) {
    if (slots_.empty()) return;
    std::size_t hole = slotOf(key, hashOf(key));
    if (slots_[hole].entry == 0) return;
    Entry& entry = entries_[slots_[hole].entry - 1];
    if (--entry.count > 0) return;
    entry.count = 0;
    --live_;
    // Closes the gap by moving back each later key of the run that may live in it, so every
    // key stays reachable from its home slot without markers for removed keys.
    for (std::size_t at = hole + 1 == slots_.size() ? 0 : hole + 1; slots_[at].entry != 0;
         at = at + 1 == slots_.size() ? 0 : at + 1) {
        const std::size_t wanted = home(slots_[at].hash);
        // A key stays if its home lies after the hole and no later than its own slot, counted
        // round the table's end. With the hole at 2 and a key at 4, home 3 stays, while home 1 or
        // 2 moves back.
        const bool staysPut = hole < at ? (hole < wanted && wanted <= at) : (hole < wanted || wanted <= at);
        if (staysPut) continue;
        slots_[hole] = slots_[at];
        hole = at;
    }
    slots_[hole] = Slot{};
    // Removed keys keep their text until this many have gathered.
    if (entries_.size() > 2 * live_ + 64) rebuild(live_);
}

void DuplicateKeyCounts::clear() {
    text_.clear();
    entries_.clear();
    slots_.clear();
    live_ = 0;
}

void DuplicateKeyCounts::shrinkToFit() {
    // Only where it pays: the copy of a large text is not free.
    if (text_.capacity() > text_.size() + text_.size() / 8) text_.shrink_to_fit();
    if (entries_.capacity() > entries_.size() + entries_.size() / 8) entries_.shrink_to_fit();
}

DuplicateKeyCounts::const_iterator DuplicateKeyCounts::find(std::string_view key) const {
    if (slots_.empty()) return end();
    const Slot& slot = slots_[slotOf(key, hashOf(key))];
    return slot.entry == 0 ? end() : const_iterator(this, slot.entry - 1);
}

int DuplicateKeyCounts::at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) throw std::out_of_range("no such duplicate key");
    return found->second;
}

// Never sizes the table below the keys held. Compacting renumbers the entries, so the slots are
// refilled from nothing; the keys are known to differ, so the refill only looks for empty slots.
void DuplicateKeyCounts::rebuild(std::size_t keys) {
    keys = std::max(keys, live_);
    if (entries_.size() != live_) {
        std::string text;
        std::vector<Entry> entries;
        std::size_t bytes = 0;
        for (const Entry& entry : entries_)
            if (entry.count > 0) bytes += entry.length;
        text.reserve(bytes);
        entries.reserve(keys);
        for (const Entry& entry : entries_) {
            if (entry.count == 0) continue;
            entries.push_back(Entry{text.size(), entry.length, entry.count});
            text.append(keyOf(entry));
        }
        text_ = std::move(text);
        entries_ = std::move(entries);
    }
    slots_.assign(slotCountFor(keys), Slot{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::uint32_t hash = hashOf(keyOf(entries_[i]));
        std::size_t at = home(hash);
        while (slots_[at].entry != 0)
            if (++at == slots_.size()) at = 0;
        slots_[at] = Slot{static_cast<std::uint32_t>(i + 1), hash};
    }
}

bool DuplicateKeyCounts::operator==(const DuplicateKeyCounts& other) const {
    // With equally many keys on both sides, finding each key of one in the other is enough.
    if (live_ != other.live_) return false;
    for (const auto& [key, count] : *this) {
        const const_iterator found = other.find(key);
        if (found == other.end() || found->second != count) return false;
    }
    return true;
}

bool DuplicateKeyCounts::operator==(const std::unordered_map<std::string, int>& other) const {
    if (live_ != other.size()) return false;
    for (const auto& [key, count] : other) {
        const const_iterator found = find(key);
        if (found == end() || found->second != count) return false;
    }
    return true;
}

}  // namespace quorvel
