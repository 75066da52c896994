// The sync and copy settings sheet in its slot of the root view, on a fixture library with
// the real model: opened in both modes, a group ticked and unticked, Escape leaving the stored
// choice and the photos alone, Return ignored with nothing chosen and confirming otherwise;
// the screenshots sync-sheet and copy-settings-sheet.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/panels/SyncSheetLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

// Runs the sheet as a user would, in one long scenario in a real window: model flags open it,
// synthetic clicks and keys drive it, and the results are read back from the sheet's items, the
// model, the catalog and the user defaults. The phases share one model and one set of defaults, so
// their order matters: the cancelled sync must leave nothing stored, the copy then stores a
// choice, and the last sync starts from that choice. The plugin imports pull the statically linked
// QML modules into the executable; without them the root view's imports would not resolve.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {
namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

// Gives an empty string for a missing item as well as for an empty text, so comparing with a
// non-empty text also proves that the item exists.
QString textOf(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

}  // namespace

class SyncSheetSmoke : public QObject {
    Q_OBJECT

private slots:
    void theSheetInItsSlotInBothModes() {
        installPanels();
        // Gives the photos a known starting recipe, which the check after Escape compares against.
        ViewHarness harness({.photos = 3, .fields = [](int, CatalogPhoto& photo) {
                                 photo.recipe = uneditedLookRecipe();
                             }});
        auto model = harness.makeModel();
        model->launch();
        const auto& photos = harness.fixture().photos();
        // Differs from the unedited recipe in look, strength and exposure, so the film group gets
        // its dot while masks does not.
        LookRecipe edited = uneditedLookRecipe();
        edited.look = PhotoLook::hdr;
        edited.strength = 0.6;
        edited.exposure = 0.7;
        const QString summary = QString::fromStdString(settingsSummary(edited, defaultSyncGroups()));
        model->catalog().setRecipes({{photos[0].id, edited}});
        model->setActiveID(photos[0].id);
        // The active photo is part of the selection, so three selected photos leave two to sync
        // to, the 2 in the subtitle and on the button.
        model->setSelection({photos[0].id, photos[1].id, photos[2].id});
        QQuickWindow* window = harness.show(kRootView, QSize(1100, 760), model.get());
        QVERIFY(window);
        // Looked up again at each call, because a later presentation brings a new sheet and a kept
        // pointer could outlive the old one.
        const auto sheetLogic = [&] {
            QQuickItem* root = findItem(*window, QStringLiteral("syncSheetRoot"));
            return root ? root->property("logic").value<SyncSheetLogic*>() : nullptr;
        };
        // False for a missing root as well as a hidden one, so waiting for !shown() accepts either
        // way of closing.
        const auto shown = [&] {
            QQuickItem* root = findItem(*window, QStringLiteral("syncSheetRoot"));
            return root && root->isVisible();
        };

        // Sync: ticks and unticks, then Escape changes nothing.
        model->setShowSync(true);
        QTRY_VERIFY(shown());
        QCOMPARE(textOf(*window, "syncTitle"), QStringLiteral("Sync Settings"));
        QCOMPARE(textOf(*window, "syncSubtitle"),
                 QStringLiteral("Copy these parts of IMG_1000.jpg's edit to the 2 other selected photos."));
        QCOMPARE(textOf(*window, "confirmButton"), QStringLiteral("Sync 2 Photos"));
        QVERIFY(findItem(*window, QStringLiteral("modifiedDot_film"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("modifiedDot_masks"))->isVisible());
        QVERIFY(findItem(*window, QStringLiteral("chooseModifiedOnly"))->isVisible());
        QCOMPARE(textOf(*window, "summaryText"), summary);
        // The image is dropped; grabbing renders the scene, so the items are laid out before the
        // first click.
        window->grabWindow();
        // Masks is outside the default choice: the first click adds it and the second takes it
        // out, so the screenshot shows the defaults again.
        click(*window, *findItem(*window, QStringLiteral("groupBox_masks")));
        QTRY_VERIFY(sheetLogic()->groups().contains(SyncGroup::masks));
        click(*window, *findItem(*window, QStringLiteral("groupBox_masks")));
        QTRY_VERIFY(!sheetLogic()->groups().contains(SyncGroup::masks));
        screenshot(*window, QStringLiteral("sync-sheet"));
        // Leaves the choice different from the defaults, so a choice wrongly kept by Escape would
        // show up in the copy sheet below.
        click(*window, *findItem(*window, QStringLiteral("groupBox_detail")));
        QTRY_VERIFY(!sheetLogic()->groups().contains(SyncGroup::detail));
        key(*window, Qt::Key_Escape);
        QTRY_VERIFY(!model->showSync());
        QTRY_VERIFY(!shown());
        // Nothing has been confirmed yet, so the key must be absent altogether.
        QVERIFY(!harness.defaults().getString("sync.groups").has_value());
        QCOMPARE(model->catalog().photo(photos[1].id)->recipe, uneditedLookRecipe());

        // Copy: a new sheet with the defaults; Return with nothing chosen does nothing.
        model->setShowCopySettings(true);
        QTRY_VERIFY(shown());
        QCOMPARE(textOf(*window, "syncTitle"), QStringLiteral("Copy Settings"));
        QCOMPARE(textOf(*window, "syncSubtitle"),
                 QStringLiteral("Choose what Paste Settings (Ctrl+Shift+V) will carry to other photos."));
        QCOMPARE(textOf(*window, "confirmButton"), QStringLiteral("Copy"));
        // Detail was unticked before Escape; finding it ticked shows that the cancelled choice was
        // dropped.
        QVERIFY(sheetLogic()->groups().contains(SyncGroup::detail));
        screenshot(*window, QStringLiteral("copy-settings-sheet"));
        click(*window, *findItem(*window, QStringLiteral("chooseNone")));
        QTRY_VERIFY(!findItem(*window, QStringLiteral("confirmButton"))->isEnabled());
        key(*window, Qt::Key_Return);
        // There is no change to wait for, so the event loop gets 50 ms in which a wrongly accepted
        // Return could close the sheet.
        QTest::qWait(50);
        QVERIFY(model->showCopySettings());
        QVERIFY(!model->clipboard());
        click(*window, *findItem(*window, QStringLiteral("chooseLookOnly")));
        QTRY_VERIFY(findItem(*window, QStringLiteral("confirmButton"))->isEnabled());
        key(*window, Qt::Key_Return);
        QTRY_VERIFY(!model->showCopySettings());
        QVERIFY(model->clipboard().has_value());
        QCOMPARE(model->clipboard()->groups, defaultSyncGroups());
        QCOMPARE(harness.defaults().getString("sync.groups"),
                 std::optional<std::string>("color,curve,detail,effects,film,grade,hsl,light"));
        QCOMPARE(QString::fromStdString(model->message().value_or("")), QStringLiteral("Copied ") + summary);

        // Sync confirmed with the button: the two other photos take the look.
        model->setShowSync(true);
        QTRY_VERIFY(shown());
        // The sheet opens with the choice the copy stored, which includes film and light, so both
        // look and exposure reach the other photos.
        click(*window, *findItem(*window, QStringLiteral("confirmButton")));
        QTRY_VERIFY(!model->showSync());
        QCOMPARE(model->catalog().photo(photos[1].id)->recipe.look, PhotoLook::hdr);
        QCOMPARE(model->catalog().photo(photos[2].id)->recipe.exposure, 0.7);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes before the application is created, so whatever looks up the home directory from then
    // on finds the temporary one.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // Qt Quick Controls takes its style when its QML is first loaded, so it has to be set before
    // the window is shown.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::SyncSheetSmoke test;
    // Returns the number of failed tests, so a failure gives a non-zero exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "SyncSheetSmoke.moc"
