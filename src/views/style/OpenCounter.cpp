/*
 * Keeps one process-wide map from window to number of open popups, which each OpenCounter adjusts
 * by at most one. Changes of open state, item or the item's window all end in recount, which
 * compares the window wanted now with the one already counted. The map has no lock, so its users
 * must share one thread.
 */
#include "views/style/OpenCounter.hpp"

#include <QQuickWindow>

#include <map>

namespace quorvel {
namespace {

std::map<const QWindow*, int>& counts() {
    static std::map<const QWindow*, int> perWindow;
    return perWindow;
}

}  // namespace

int OpenPopups::count(const QWindow* window) {
    const auto found = counts().find(window);
    return found == counts().end() ? 0 : found->second;
}

OpenCounter::~OpenCounter() {
    // Clearing the flag makes recount want no window, so a count still held is given back.
    open_ = false;
    recount();
}

void OpenCounter::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    recount();
    emit openChanged();
}

void OpenCounter::setItem(QQuickItem* item) {
    if (item == item_) return;
    // The old item's signals are cut first, so its later moves or destruction no longer reach this
    // counter.
    QObject::disconnect(windowConnection_);
    if (item_) disconnect(item_, &QObject::destroyed, this, nullptr);
    item_ = item;
    if (item) {
        windowConnection_ = connect(item, &QQuickItem::windowChanged, this, [this] { recount(); });
        // Qt clears the QPointer before it emits destroyed, so recount sees a null item and
        // releases the count.
        connect(item, &QObject::destroyed, this, [this] { recount(); });
    }
    recount();
    emit itemChanged();
}

// Moves this counter's one count to the window it belongs in now (or to none).
void OpenCounter::recount() {
    const QWindow* window = open_ && item_ ? item_->window() : nullptr;
    if (window == counted_) return;
    if (counted_) {
        auto found = counts().find(counted_);
        // Entries that reach zero are erased, so closed windows leave no stale pointers as keys.
        if (found != counts().end() && --found->second <= 0) counts().erase(found);
    }
    counted_ = window;
    if (counted_) ++counts()[counted_];
}

}  // namespace quorvel
