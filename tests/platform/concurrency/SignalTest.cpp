/*
 * Checks when a slot starts and stops being called. The tests connect lambdas that write to local
 * variables, send, and compare what was recorded. The Connection that connect returns controls how
 * long a slot stays attached, even if it changes during a send or outlives the signal.
 */
#include "platform/concurrency/Signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(Signal, SlotsRunInConnectionOrderUntilTheirConnectionGoesAway) {
    Signal<int, std::string> signal;
    std::vector<std::string> log;
    Connection a = signal.connect([&](int n, const std::string& s) { log.push_back("a" + std::to_string(n) + s); });
    {
        // b is destroyed at the closing brace, so the second call reaches a alone and one
        // connection remains.
        Connection b = signal.connect([&](int n, const std::string& s) { log.push_back("b" + std::to_string(n) + s); });
        signal.send(1, "x");
    }
    signal(2, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"a1x", "b1x", "a2y"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(Signal, SlotsMayDisconnectThemselvesOrOthersAndConnectDuringASend) {
    Signal<> signal;
    std::vector<std::string> log;
    Connection self, later, added;
    Connection first = signal.connect([&] {
        log.push_back("first");
        self.disconnect();
        later.disconnect();  // comes after us in this very send: must not run
        // A slot connected during a send first runs in the next one. The check stops the second
        // send from connecting another.
        if (!added.connected()) added = signal.connect([&] { log.push_back("added"); });
    });
    self = signal.connect([&] { log.push_back("self"); });
    later = signal.connect([&] { log.push_back("later"); });
    signal.send();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "added"}));
}

TEST(Signal, ConnectionOutlivingItsSignalIsHarmless) {
    Connection connection;
    {
        Signal<int> signal;
        connection = signal.connect([](int) {});
        EXPECT_TRUE(connection.connected());
    }
    EXPECT_FALSE(connection.connected());
    connection.disconnect();
}

TEST(Signal, ReleasedConnectionStaysConnected) {
    Signal<> signal;
    int calls = 0;
    // Without release, the temporary Connection would end with this statement and take the slot
    // with it.
    signal.connect([&] { ++calls; }).release();
    signal.send();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvel
