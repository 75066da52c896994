// The view tests' QML warning gate: which messages it fails on, and that a real engine's errors
// (a TypeError in a binding, a binding loop, an unknown property, a failed assignment) reach it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

#include "views/support/QmlWarningGate.hpp"

namespace quorvel::testing {
namespace {

// Checks the gate from two sides. First isQmlFault() judges ready-made messages by severity,
// category and text; then small QML documents run in a real engine, and faultsOf() returns what
// capturedQmlFaults() collected meanwhile. Each faulty document has to yield a fault holding an
// expected phrase, and one correct document has to yield none. A QGuiApplication must exist before
// the engine creates items, so main() builds it first.
TEST(QmlWarningGate, TellsQmlFaultsFromOtherMessages) {
    struct Case {
        QtMsgType type;
        const char* category;
        const char* message;
        bool fault;
    };
    // The "default" category is shared by QML and plain qWarning() calls, so there the text
    // decides: a .qml location or a "QML Item:" prefix makes a fault, "screenshot not written"
    // does not. Debug and info output is no fault even with a .qml location in it.
    const Case cases[] = {
        {QtWarningMsg, "default", "qrc:/qt/qml/Quorvel/Library/InfoSections.qml:38: TypeError: Property 'starHelp' of object [object Object] is not a function", true},
        {QtWarningMsg, "default", "QML Item: Binding loop detected for property \"width\"", true},
        {QtWarningMsg, "default", "file:///tmp/Host.qml:4:5: Cannot assign to non-existent property \"colour\"", true},
        {QtWarningMsg, "qml", "console.warn from a view", true},
        {QtCriticalMsg, "js", "uncaught exception", true},
        {QtWarningMsg, "qt.qml.binding.removal", "Overwriting binding on QQuickItem::width", true},
        {QtDebugMsg, "qml", "console.log from a view", false},
        {QtInfoMsg, "default", "file:///tmp/Host.qml:1: informational", false},
        {QtWarningMsg, "default", "screenshot not written", false},
        {QtWarningMsg, "qt.qpa.fonts", "Populating font family aliases", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(isQmlFault(c.type, c.category, QString::fromLatin1(c.message)), c.fault);
    }
}

// The faults a component produces while it is created and shown for a few events.
QStringList faultsOf(const QByteArray& qml) {
    return capturedQmlFaults([&] {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("file:///gate/Host.qml")));
        // Declared after the engine and the component, so the object is destroyed before them,
        // still inside the capture.
        std::unique_ptr<QObject> object(component.create());
        // A document that does not compile yields a null object and keeps its errors in the
        // component, so they are logged here for the capture to see. The "%s" keeps a percent sign
        // in the error text from being read as a format.
        if (!object) qWarning("%s", qPrintable(component.errorString()));
        QCoreApplication::processEvents();
    });
}

TEST(QmlWarningGate, CatchesTheEnginesErrors) {
    struct Case {
        const char* name;
        const char* qml;
        const char* expected;
    };
    const Case cases[] = {
        {"type error in a binding", "import QtQuick\nItem { width: Math.nothing() }\n", "TypeError"},
        {"reference error", "import QtQuick\nItem { width: missingName }\n", "ReferenceError"},
        {"binding loop", "import QtQuick\nItem { width: height + 1; height: width + 1 }\n", "Binding loop"},
        {"unknown property", "import QtQuick\nItem { colour: \"red\" }\n", "non-existent property"},
        {"wrong type", "import QtQuick\nItem { width: \"wide\" }\n", "Invalid property assignment"},
        {"missing module", "import Quorvel.Nowhere\nItem {}\n", "not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList faults = faultsOf(c.qml);
        ASSERT_FALSE(faults.isEmpty());
        EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(QLatin1String(c.expected))) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Guards against a gate that reports faults for correct QML: height settles at 20 without a
    // warning.
    EXPECT_TRUE(faultsOf("import QtQuick\nItem { width: 10; height: width * 2 }\n").isEmpty());
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
