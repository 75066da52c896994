#pragma once
// Any QML warning or error fails the view test that produced it. A QML fault (a TypeError in a
// binding, a binding loop, "Cannot assign", an unknown property) otherwise only prints a line
// while the view quietly shows less; the gate turns it into a failure of the running test.
//
// The gate is a message handler that passes every message on to the handler it replaced. Each
// view test executable gets it from a startup file (QmlWarningGateGTest.cpp or
// QmlWarningGateQtTest.cpp, added by `quorvel_views_test`) that picks how a failure is reported.
// QtTest puts its own handler in place when it starts, so the harness puts the gate back on top
// whenever it builds an engine or shows a view (`reinstallQmlWarningGate`).
//
// A warning outside any test (during static set-up or after the last test) makes the process
// exit with status 1 at exit.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quorvel::testing {

// Reports one QML fault to the running test; returns false when no test is running.
using QmlFaultReporter = bool (*)(const QString& message);

void installQmlWarningGate(QmlFaultReporter reporter);
// Puts the gate back on top of a handler installed after it (QtTest's logger).
void reinstallQmlWarningGate();

// Whether `message` of that category and type is a QML warning or error the gate fails on
// (allow-listed messages of outside code are not).
bool isQmlFault(QtMsgType type, const char* category, const QString& message);

// Runs `body` and returns the QML faults it produced instead of failing on them; for tests of
// the gate itself.
template <typename Body>
QStringList capturedQmlFaults(Body&& body);

namespace detail {
void beginCapture();
QStringList endCapture();
}  // namespace detail

template <typename Body>
QStringList capturedQmlFaults(Body&& body) {
    detail::beginCapture();
    body();
    return detail::endCapture();
}

}  // namespace quorvel::testing
