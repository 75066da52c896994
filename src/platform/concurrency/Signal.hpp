#pragma once
// A list of callbacks notified together. connect() returns a Connection that disconnects when
// it goes away, so a listener cannot outlive its subscription. Slots may disconnect
// themselves or others while the signal is being sent; a disconnected slot is not called
// again, and slots connected during a send wait for the next one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvel {

namespace concurrency::detail {
struct SlotLink {
    std::atomic<bool> connected{true};
};
class SignalCore {
public:
    virtual ~SignalCore() = default;
    virtual void remove(const SlotLink* link) = 0;
};
}  // namespace concurrency::detail

class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<concurrency::detail::SignalCore> core, std::shared_ptr<concurrency::detail::SlotLink> link)
        : core_(std::move(core)), link_(std::move(link)) {}
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            core_ = std::move(other.core_);
            link_ = std::move(other.link_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (!link_) return;
        link_->connected = false;
        if (auto core = core_.lock()) core->remove(link_.get());
        link_.reset();
        core_.reset();
    }
    bool connected() const { return link_ && link_->connected && !core_.expired(); }
    // Gives up the scope: the slot stays connected for the signal's life.
    void release() {
        link_.reset();
        core_.reset();
    }

private:
    std::weak_ptr<concurrency::detail::SignalCore> core_;
    std::shared_ptr<concurrency::detail::SlotLink> link_;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() : core_(std::make_shared<Core>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>();
        entry->slot = std::move(slot);
        {
            std::lock_guard lock(core_->mutex);
            core_->entries.push_back(entry);
        }
        return Connection(core_, std::shared_ptr<concurrency::detail::SlotLink>(entry, entry.get()));
    }

    // Calls the connected slots in connection order on the calling thread.
    void send(const Args&... args) const {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard lock(core_->mutex);
            snapshot = core_->entries;
        }
        for (const auto& entry : snapshot)
            if (entry->connected) entry->slot(args...);
    }
    void operator()(const Args&... args) const { send(args...); }

    std::size_t connectionCount() const {
        std::lock_guard lock(core_->mutex);
        return core_->entries.size();
    }

private:
    struct Entry : concurrency::detail::SlotLink {
        Slot slot;
    };
    struct Core : concurrency::detail::SignalCore {
        std::mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries;
        void remove(const concurrency::detail::SlotLink* link) override {
            std::lock_guard lock(mutex);
            std::erase_if(entries, [link](const auto& e) {
                return static_cast<const concurrency::detail::SlotLink*>(e.get()) == link;
            });
        }
    };
    std::shared_ptr<Core> core_;
};

}  // namespace quorvel
