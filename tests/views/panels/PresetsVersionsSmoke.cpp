// The Presets and Versions sections in the inspector of the root view, edit workspace, on a
// fixture library with the real model: Presets collapsed on a fresh install, the New Preset
// and Rename Preset alerts driven through their text fields, a snapshot saved with Return; the
// screenshots presets-section and versions-section.
#include <QGuiApplication>

#include <algorithm>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/PresetsSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

// A statically linked QML plugin is pulled into the program only when something refers to it, so
// each module that the root view's QML imports has to be named here. Without its line, loading the
// view would fail on the module's import.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {

// QTest types into widgets only; a window gets one key click per character.
void typeText(QQuickWindow* window, const char* text) {
    // Each char is sent as a key of its own, so the text has to be plain ASCII; a multi-byte UTF-8
    // character would arrive as separate bytes.
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// The slots share one model and one window and run in the order they are declared. The snapshot
// slot depends on that: it finds Presets expanded, as the slot before it left it, and closes it
// with one header click.
class PresetsVersionsSmoke : public QObject {
    Q_OBJECT

    std::unique_ptr<AppModel> model_;
    // The harness makes the model and shows the window, while the model is kept by this class.
    // Declared after model_, it is also destroyed before it.
    std::unique_ptr<ViewHarness> harness_;
    // Borrowed from the harness and valid only until cleanupTestCase resets that.
    QQuickWindow* window_ = nullptr;

    // Looked up anew on each call, so the result is null until the root view has built the
    // section.
    QQuickItem* section(const char* tool) {
        return findItem(*window_, QStringLiteral("section-") + QLatin1String(tool));
    }
    // Searches below one section only, so a name that both sections use, such as a badge, resolves
    // to the right one.
    QQuickItem* inside(const char* tool, const QString& name) {
        QQuickItem* s = section(tool);
        return s ? qobject_cast<QQuickItem*>(findObject(*s, name)) : nullptr;
    }
    // An object of a section outside its item tree (an alert, a menu item).
    QObject* alert(const char* tool, const char* name) {
        QQuickItem* s = section(tool);
        return s ? findObject(*s, QString::fromLatin1(name)) : nullptr;
    }
    // A popup draws its children in a content item of its own, so the search starts there. A null
    // popup or a popup without that item gives null.
    QQuickItem* alertItem(QObject* popup, const char* name) {
        auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return content ? qobject_cast<QQuickItem*>(findObject(*content, QString::fromLatin1(name))) : nullptr;
    }
    // Scrolls the inspector so the item is in sight, then clicks it.
    void clickInSight(QQuickItem* item) {
        QVERIFY(item);
        QQuickItem* flick = findItem(*window_, QStringLiteral("sectionScroller"));
        QVERIFY(flick);
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // Measured against the moving content item, so y does not depend on how far the inspector
        // is scrolled already.
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        // Leaves 120 pixels above the item: y = 500 scrolls to 380, while y = 80 would give -40
        // and is held at 0.
        flick->setProperty("contentY", std::max(0.0, y - 120));
        // Lets the event loop run so that the new scroll position takes effect before the click is
        // aimed.
        QTest::qWait(50);
        click(*window_, *item);
    }
    void expand(const char* tool) {
        auto* logic = section(tool)->property("logic").value<PanelSectionLogic*>();
        QVERIFY(logic);
        // A header click toggles, so it is sent only to a closed section; an open one would be
        // closed by it.
        if (!logic->expanded()) logic->headerClicked(false);
        QVERIFY2(logic->expanded(), tool);
    }

private slots:
    void initTestCase() {
        harness_ = std::make_unique<ViewHarness>(LibraryFixtureOptions{.photos = 3});
        model_ = harness_->makeModel();
        installPanels();
        model_->launch();
        // Puts the two tested sections first and appends the remaining tools in their present
        // order. An order of A, presets, B, versions becomes presets, versions, A, B, with no tool
        // listed twice.
        EditToolList order{EditTool::presets, EditTool::versions};
        for (EditTool tool : model_->toolOrder()) {
            if (std::find(order.begin(), order.end(), tool) == order.end()) order.push_back(tool);
        }
        model_->setToolOrder(order);
        model_->setWorkspace(Workspace::edit);
        window_ = harness_->show(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml")), QSize(1280, 900),
                                 model_.get());
        QVERIFY(window_);
        // The sections may be created after the window is shown, so this polls until both exist;
        // the slots use them without waiting.
        QTRY_VERIFY(section("presets") && section("versions"));
    }

    void presetsThroughTheirAlerts() {
        // Collapsed on a fresh install; opened, the built-in rows and the empty state.
        auto* frame = section("presets")->property("logic").value<PanelSectionLogic*>();
        QVERIFY(!frame->expanded());
        expand("presets");
        for (const ProfessionalPreset& preset : ProfessionalPreset::all())
            QVERIFY(inside("presets", QStringLiteral("professionalPreset_") + QString::fromStdString(preset.id)));
        QTRY_VERIFY(inside("presets", QStringLiteral("presetsEmpty"))->isVisible());
        QObject* exportAll = alert("presets", "exportAllPresetsItem");
        QVERIFY(exportAll);
        QVERIFY(!exportAll->property("enabled").toBool());
        QTest::qWait(300);

        // A built-in row clicked: marked.
        const ProfessionalPreset& first = ProfessionalPreset::all()[0];
        // Kept so that the mark is looked up inside this row, since every row may hold an item of
        // the same name.
        QQuickItem* row = inside("presets", QStringLiteral("professionalPreset_") + QString::fromStdString(first.id));
        clickInSight(row);
        QTRY_VERIFY(qobject_cast<QQuickItem*>(findObject(*row, QStringLiteral("appliedMark")))->isVisible());

        // New Preset: the alert opens with an empty field; typed text and Return save it.
        clickInSight(inside("presets", QStringLiteral("newPresetButton")));
        QObject* newAlert = alert("presets", "newPresetAlert");
        QVERIFY(newAlert);
        QTRY_VERIFY(newAlert->property("visible").toBool());
        QQuickItem* field = alertItem(newAlert, "alertField");
        QVERIFY(field);
        // Key clicks go to the window and from there to the focused item, so typing has to wait
        // for the field to have focus.
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());
        // The markup in the name is there to show that it is stored unchanged and displayed as
        // written, not as bold text.
        typeText(window_, "Golden <b>hour</b>");
        key(*window_, Qt::Key_Return);
        QTRY_VERIFY(!newAlert->property("visible").toBool());
        QTRY_COMPARE(model_->presets().presets().size(), std::size_t(1));
        QCOMPARE(model_->presets().presets()[0].name, std::string("Golden <b>hour</b>"));
        const QString id = QString::fromStdString(model_->presets().presets()[0].id.text());
        QQuickItem* userRow = nullptr;
        // The row appears some time after the store changes, so the lookup is repeated on each
        // poll and the last result is kept for the checks below.
        QTRY_VERIFY((userRow = inside("presets", QStringLiteral("userPreset_") + id)));
        auto* name = qobject_cast<QQuickItem*>(findObject(*userRow, QStringLiteral("presetName")));
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!inside("presets", QStringLiteral("presetsEmpty"))->isVisible());
        QVERIFY(exportAll->property("enabled").toBool());

        // Rename: the alert starts from the current name; the typed one replaces it.
        auto* logic = section("presets")->property("presets").value<PresetsSectionLogic*>();
        QVERIFY(logic);
        // The rename is started through the logic, not the row's menu; the alert, its field and
        // its button are still the real ones.
        logic->beginRename(id);
        QObject* renameAlert = alert("presets", "renamePresetAlert");
        QTRY_VERIFY(renameAlert->property("visible").toBool());
        QQuickItem* renameField = alertItem(renameAlert, "alertField");
        QTRY_VERIFY(renameField->hasActiveFocus());
        QCOMPARE(renameField->property("text").toString(), QStringLiteral("Golden <b>hour</b>"));
        // Selects the old name so that the first typed letter replaces it; otherwise "Dusk" would
        // be added to it.
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        typeText(window_, "Dusk");
        // Button 0 confirms here, and button 1 cancels the New Preset alert further down.
        click(*window_, *alertItem(renameAlert, "alertButton0"));
        QTRY_VERIFY(!renameAlert->property("visible").toBool());
        QCOMPARE(model_->presets().presets()[0].name, std::string("Dusk"));
        QVERIFY(!logic->renameShown());

        // A second New Preset starts empty again and Cancel saves nothing.
        clickInSight(inside("presets", QStringLiteral("newPresetButton")));
        QTRY_VERIFY(newAlert->property("visible").toBool());
        // This is the same field object that held the first typed name, so the empty text shows
        // that reopening clears it.
        QCOMPARE(field->property("text").toString(), QString());
        click(*window_, *alertItem(newAlert, "alertButton1"));
        QTRY_VERIFY(!newAlert->property("visible").toBool());
        QCOMPARE(model_->presets().presets().size(), std::size_t(1));

        // Back to the top, because the clicks above have scrolled the inspector and the screenshot
        // should begin with the Presets header.
        findItem(*window_, QStringLiteral("sectionScroller"))->setProperty("contentY", 0);
        QTest::qWait(300);
        screenshot(*window_, QStringLiteral("presets-section"));
    }

    void aSnapshotSavedWithReturn() {
        auto* logic = section("presets")->property("logic").value<PanelSectionLogic*>();
        logic->headerClicked(false);  // Presets closed, so Versions is in sight
        expand("versions");
        QTest::qWait(400);  // the sections' expansion springs settle
        QTRY_VERIFY(inside("versions", QStringLiteral("versionsEmpty"))->isVisible());
        QQuickItem* field = inside("versions", QStringLiteral("snapshotNameField"));
        QVERIFY(field);
        clickInSight(field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window_, " Beach ");
        key(*window_, Qt::Key_Return);
        // Read once, so both saves are checked on the same photo.
        const Uuid id = *model_->activeID();
        QTRY_COMPARE(model_->catalog().photo(id)->snapshots.size(), std::size_t(1));
        // The spaces typed around the name are trimmed before it is stored.
        QCOMPARE(model_->catalog().photo(id)->snapshots[0].name, std::string("Beach"));
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(model_->message(), OptionalText("Saved snapshot \u201CBeach\u201D"));
        QTRY_VERIFY(!inside("versions", QStringLiteral("versionsEmpty"))->isVisible());
        QTRY_COMPARE(inside("versions", QStringLiteral("sectionBadge"))->isVisible(), true);
        QQuickItem* restore = inside("versions", QStringLiteral("restoreButton"));
        QVERIFY(restore);
        // The photo still has exactly the settings just saved, so there is nothing to restore.
        QVERIFY(!restore->isEnabled());

        // "Save" with an empty field: a snapshot named by the time.
        clickInSight(inside("versions", QStringLiteral("saveSnapshotButton")));
        QTRY_COMPARE(model_->catalog().photo(id)->snapshots.size(), std::size_t(2));
        // Only the prefix is compared, since the rest comes from the running clock.
        QVERIFY(model_->catalog().photo(id)->snapshots[1].name.starts_with("Snapshot "));

        QTest::qWait(300);
        screenshot(*window_, QStringLiteral("versions-section"));
    }

    void cleanupTestCase() {
        // The window's views work on the model, so they have to go first.
        harness_.reset();
        model_.reset();
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Set before the application object exists, so that paths looked up from then on fall in the
    // temporary home and not the user's own.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::testing::PresetsVersionsSmoke test;
    // The result is the number of failed checks, so the process exits with 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "PresetsVersionsSmoke.moc"
