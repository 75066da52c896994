// The Describe bar alone in the harness, standing in for the edit view (the bar is made anew
// whenever the model's aiMode turns on): typing, Return, a chip click, a held request, a note
// of several paragraphs with markup, Escape and reopening; with the screenshot ai-bar.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/aibar/HeldLanguageModel.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_AIBarPlugin)

namespace quorvel::testing {

namespace {

const QUrl kHost = QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/aibar/AIBarHost.qml"));

QQuickItem* item(QQuickWindow& window, const char* name) { return findItem(window, QString::fromLatin1(name)); }

void typeText(QQuickWindow& window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

}  // namespace

class AIBarSmoke : public QObject {
    Q_OBJECT

private slots:
    void typeReturnChipEscapeAndReopen() {
        ViewHarness harness({.photos = 2});
        AppModelEnvironment environment = harness.environment();
        auto llm = std::make_shared<HeldLanguageModel>();
        environment.languageModel = llm;
        auto model = std::make_unique<AppModel>(environment);
        const auto letGo = qScopeGuard([&] { llm->release(); });
        model->launch();
        model->setWorkspace(Workspace::edit);
        model->editState()->setAiMode(true);
        QQuickWindow* window = harness.show(kHost, QSize(900, 120), model.get());
        QVERIFY(window);
        QObject* host = window->contentItem()->childItems().value(0);
        QVERIFY(host);
        QObject::connect(model->editState(), &EditSessionState::aiModeChanged, host,
                         [&] { host->setProperty("shown", model->editState()->aiMode()); });

        // Shown: an empty field with the keyboard focus; a blank prompt leaves Apply off.
        QQuickItem* field = item(*window, "aiPrompt");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!item(*window, "aiApply")->isEnabled());
        QVERIFY(item(*window, "aiChip0")->isEnabled());
        QCOMPARE(item(*window, "aiStatus")->property("text").toString(),
                 QStringLiteral("Non-destructive recipe edit · originals stay untouched"));

        // Typing enables Apply; Return asks (held: the bar is busy).
        llm->hold();
        llm->scripted->queueFailure("<b>Too dark</b> to tell.\n\nSecond <i>paragraph</i>.\n\nThird.\n\nFourth.");
        typeText(*window, "warm film");
        QCOMPARE(field->property("text").toString(), QStringLiteral("warm film"));
        QVERIFY(item(*window, "aiApply")->isEnabled());
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(model->editState()->aiBusy());
        QTRY_VERIFY(llm->waiting() == 1);
        QVERIFY(item(*window, "aiProgress")->isVisible());
        QVERIFY(!item(*window, "aiApply")->isVisible());
        QVERIFY(!field->isEnabled());
        QVERIFY(!item(*window, "aiChip1")->isEnabled());
        QCOMPARE(item(*window, "aiStatus")->property("text").toString(), QStringLiteral("Thinking locally on this computer…"));

        // Escape while thinking: the bar goes and the request runs on; its note shows on return.
        model->editState()->setAiMode(false);
        QTRY_VERIFY(!item(*window, "aiPrompt"));
        llm->release();
        QTRY_VERIFY(!model->editState()->aiBusy());
        model->editState()->setAiMode(true);
        field = item(*window, "aiPrompt");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());
        QQuickItem* status = item(*window, "aiStatus");
        QVERIFY(status->property("text").toString().startsWith(QStringLiteral("<b>Too dark</b>")));
        QCOMPARE(status->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(status->property("maximumLineCount").toInt(), 2);
        QVERIFY(status->property("lineCount").toInt() <= 2);

        // A chip: its text goes into the field and is asked.
        llm->hold();
        click(*window, *item(*window, "aiChip1"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Moody silver B&W"));
        QTRY_VERIFY(llm->waiting() == 1);
        screenshot(*window, QStringLiteral("ai-bar"));
        llm->release();
        QTRY_VERIFY(!model->editState()->aiBusy());
        QCOMPARE(llm->scripted->requests().size(), std::size_t(2));
        QVERIFY(llm->scripted->requests()[1].prompt.text.find("Moody silver B&W") != std::string::npos);

        // Escape in the field closes the bar; reopening gives an empty, focused field.
        typeText(*window, "x");
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!model->editState()->aiMode());
        QTRY_VERIFY(!item(*window, "aiPrompt"));
        model->editState()->setAiMode(true);
        field = item(*window, "aiPrompt");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());

        // Ctrl+K in the field toggles the bar off, as the canvas HUD's key does elsewhere.
        typeText(*window, "ab");
        QTest::keyClick(window, Qt::Key_Home);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!model->editState()->aiMode());
        QTRY_VERIFY(!item(*window, "aiPrompt"));
        model->editState()->setAiMode(true);
        field = item(*window, "aiPrompt");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());

        // No active photo: Apply and the chips are off, the field stays editable.
        model->setActiveID(std::nullopt);
        typeText(*window, "warm");
        QVERIFY(!item(*window, "aiApply")->isEnabled());
        QVERIFY(!item(*window, "aiChip0")->isEnabled());
        QVERIFY(field->isEnabled());
        QCOMPARE(field->property("text").toString(), QStringLiteral("warm"));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::AIBarSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "AIBarSmoke.moc"
