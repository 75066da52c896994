// The QML warning gate for a QtTest view test: a fault fails the running test function (or,
// outside one, the test program).
#include <QTest>

#include "views/support/QmlWarningGate.hpp"

namespace {

bool failTest(const QString& message) {
    if (!QTest::currentTestFunction()) return false;
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return true;
}

const bool installed = [] {
    quorvel::testing::installQmlWarningGate(failTest);
    return true;
}();

}  // namespace
