#pragma once
// A thread-safe cache that forgets the least recently used entries once it holds more than
// its count limit or its total cost exceeds the cost limit (0: no limit).
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quorvel {

template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class LruCache {
public:
    explicit LruCache(std::size_t countLimit = 0, std::size_t costLimit = 0)
        : countLimit_(countLimit), costLimit_(costLimit) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // Stores `value` as the most recently used entry, replacing one under the same key. A value
    // that alone costs more than the cost limit is not kept (and the old one is gone too).
    // Returns whether the value was kept.
    bool insert(const K& key, V value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
        if (costLimit_ != 0 && cost > costLimit_) return false;
        order_.push_front(Item{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        totalCost_ += cost;
        trimLocked();
        return true;
    }

    // Stores `value` unless the key is already held; either way the key becomes the most
    // recently used entry and the stored value is returned. For results built outside the
    // lock: when two callers race on one key, the first one stored wins and the later
    // build is dropped. A value too costly to keep is returned but not stored.
    V insertIfAbsent(const K& key, V value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
            return it->second->value;
        }
        if (costLimit_ != 0 && cost > costLimit_) return value;
        order_.push_front(Item{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        totalCost_ += cost;
        V stored = order_.front().value;
        trimLocked();
        return stored;
    }

    // The value, marked as most recently used.
    std::optional<V> find(const K& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->value;
    }

    // Without touching the use order.
    bool contains(const K& key) const {
        std::lock_guard lock(mutex_);
        return index_.count(key) != 0;
    }

    bool erase(const K& key) {
        std::lock_guard lock(mutex_);
        return eraseLocked(key);
    }

    // Drops every entry whose key and value satisfy `pred(key, value)`.
    template <class Pred>
    std::size_t eraseIf(Pred pred) {
        std::lock_guard lock(mutex_);
        std::size_t erased = 0;
        for (auto it = order_.begin(); it != order_.end();) {
            if (pred(std::as_const(it->key), std::as_const(it->value))) {
                totalCost_ -= it->cost;
                index_.erase(it->key);
                it = order_.erase(it);
                ++erased;
            } else {
                ++it;
            }
        }
        return erased;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        order_.clear();
        totalCost_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return index_.size();
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }

    void setCountLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        countLimit_ = limit;
        trimLocked();
    }
    void setCostLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        costLimit_ = limit;
        trimLocked();
    }

private:
    struct Item {
        K key;
        V value;
        std::size_t cost;
    };
    using Order = std::list<Item>;

    bool eraseLocked(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        totalCost_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
        return true;
    }

    void trimLocked() {
        while (!order_.empty() && ((countLimit_ != 0 && index_.size() > countLimit_) ||
                                   (costLimit_ != 0 && totalCost_ > costLimit_))) {
            const Item& oldest = order_.back();
            totalCost_ -= oldest.cost;
            index_.erase(oldest.key);
            order_.pop_back();
        }
    }

    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<K, typename Order::iterator, Hash, Equal> index_;
    std::size_t countLimit_;
    std::size_t costLimit_;
    std::size_t totalCost_ = 0;
};

}  // namespace quorvel
