/*
 * Filters Qt's messages so that QML faults fail tests instead of only being logged. Each message
 * enters `gate`, which classifies it with `isQmlFault`; a fault is collected while a capture is
 * open and otherwise goes to the installed reporter. Faults the reporter turns down are counted,
 * and the count decides the exit status when the process ends.
 */
#include "views/support/QmlWarningGate.hpp"

#include <QStringList>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

namespace quorvel::testing {

namespace {

// Warnings of code outside this repository that a view cannot avoid, each with its reason.
struct Allowed {
    const char* text;
    const char* reason;
};
// With no entries nothing is excused; an entry would match as a substring of the message.
constexpr std::array<Allowed, 0> kAllowed{{}};

QtMessageHandler previousHandler = nullptr;
QmlFaultReporter report = nullptr;
std::atomic<int> strayFaults{0};
std::mutex captureMutex;
bool capturing = false;
QStringList captured;
// Per thread, so a message logged on one thread while another is inside the gate is still checked.
thread_local bool inGate = false;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void exitOnStrayFaults() {
    if (strayFaults.load() == 0) return;
    std::fprintf(stderr, "FAIL: %d QML warning(s) outside any test (see above)\n", strayFaults.load());
    std::fflush(stderr);
    // An exit handler may not call exit again, so this ends the process directly; that skips
    // stream flushing, hence the fflush before it.
    std::_Exit(1);
}

void gate(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (inGate) {
        // A handler below passed the message back up (QtTest after its logging stopped).
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    inGate = true;
    bool swallowed = false;
    if (isQmlFault(type, context.category, message)) {
        std::unique_lock lock(captureMutex);
        if (capturing) {
            captured.push_back(message);
            swallowed = true;
        } else {
            // The mutex guards only the capture state and is released before the reporter runs
            // foreign code.
            lock.unlock();
            const QString text = QStringLiteral("QML warning: ") + message;
            if (!report || !report(text)) {
                std::fprintf(stderr, "FAIL! %s\n", qPrintable(text));
                strayFaults.fetch_add(1);
            }
        }
    }
    // Only captured faults stop here; a reported fault still reaches the log.
    if (!swallowed) {
        if (previousHandler) {
            previousHandler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    }
    inGate = false;
}

}  // namespace

// Severity is checked first, so console.log output in the "qml" category is no fault. After that a
// QML category is enough, and for other categories the text must hold one of the marks.
bool isQmlFault(QtMsgType type, const char* category, const QString& message) {
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return false;
    for (const Allowed& allowed : kAllowed) {
        if (message.contains(QLatin1String(allowed.text))) return false;
    }
    const std::string_view name = category ? category : "";
    if (name == "qml" || name == "js" || startsWith(name, "qt.qml") || startsWith(name, "qt.quick")) return true;
    // The engine prints its errors in the default category, located by the file's URL.
    static const std::array<const char*, 9> kMarks{{".qml:", "qrc:/", "<Unknown File>", "QML ", "TypeError",
        "ReferenceError", "Binding loop", "Cannot assign", "non-existent property"}};
    for (const char* mark : kMarks) {
        if (message.contains(QLatin1String(mark))) return true;
    }
    return false;
}

void installQmlWarningGate(QmlFaultReporter reporter) {
    report = reporter;
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(exitOnStrayFaults); });
    reinstallQmlWarningGate();
}

void reinstallQmlWarningGate() {
    const QtMessageHandler current = qInstallMessageHandler(gate);
    // When the gate is already on top, `current` is the gate itself; storing it would lose the
    // real handler and make the gate forward to itself.
    if (current != gate) previousHandler = current;
}

namespace detail {

void beginCapture() {
    std::lock_guard lock(captureMutex);
    capturing = true;
    captured.clear();
}

QStringList endCapture() {
    std::lock_guard lock(captureMutex);
    capturing = false;
    return std::exchange(captured, {});
}

}  // namespace detail

}  // namespace quorvel::testing
