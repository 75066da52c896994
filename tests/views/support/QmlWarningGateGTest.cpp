// The QML warning gate for a GoogleTest view test: a fault fails the running test (or, outside
// one, the test program).
#include <gtest/gtest.h>

#include "views/support/QmlWarningGate.hpp"

namespace {

bool failTest(const QString& message) {
    if (!::testing::UnitTest::GetInstance()->current_test_info()) return false;
    ADD_FAILURE() << message.toStdString();
    return true;
}

const bool installed = [] {
    quorvel::testing::installQmlWarningGate(failTest);
    return true;
}();

}  // namespace
