// The settings window's decisions: the missing-originals detail, the language model's status,
// the library path with "~", and the shortcut cards against the menu bar's real keys.
#include <gtest/gtest.h>

#include <set>

#include "views/shell/AppCommands.hpp"
#include "views/shell/SettingsState.hpp"
#include "views/style/AbbreviatedPath.hpp"

namespace quorvel::testing {
namespace {

// Checks functions that turn plain values into the texts of the settings window, so no window is
// opened. Most tests walk a table of inputs and expected texts, with a trace that names the
// failing row. The last one compares two sources with each other: the keys written on the shortcut
// cards must be among those AppCommands binds, in the same spelling.
TEST(SettingsStateTest, MissingOriginalsDetail) {
    const QString tail = QStringLiteral(" currently offline or moved. Right-click a photo or folder to relink.");
    const QString checking = QStringLiteral("Checking originals on disk…");
    const QString verified = QStringLiteral("All catalog originals verified on disk.");
    const QString prompt = QStringLiteral("Verify that referenced originals are available on disk.");
    struct Case {
        std::size_t missing;
        bool pressed;
        bool running;
        QString text;
        bool amber;
    };
    // The rows give an order of precedence. Pressed and running together show the checking text
    // whatever the count: 3 missing gives no number and no amber. Otherwise a count above zero
    // shows the amber text, with "original" for 1 and "originals" for 3. With none missing,
    // pressed gives the verified text and anything else the prompt.
    const Case cases[] = {
        {0, false, false, prompt, false},
        {0, false, true, prompt, false},  // the launch's own check is not announced
        {0, true, true, checking, false},
        {0, true, false, verified, false},
        {1, false, false, "1 original" + tail, true},
        {1, false, true, "1 original" + tail, true},
        {1, true, true, checking, false},
        {1, true, false, "1 original" + tail, true},
        {3, false, false, "3 originals" + tail, true},
        {3, true, true, checking, false},
        {3, true, false, "3 originals" + tail, true},
    };
    for (const Case& c : cases) {
        // These rows have no label, so the three inputs themselves name the case.
        SCOPED_TRACE(::testing::Message() << c.missing << " missing, pressed " << c.pressed << ", running " << c.running);
        const DetailText detail = SettingsState::missingOriginalsDetail(c.missing, c.pressed, c.running);
        EXPECT_EQ(detail.text, c.text);
        EXPECT_EQ(detail.amber, c.amber);
    }
    EXPECT_EQ(SettingsState::cacheDetailText(false).text,
              QStringLiteral("Clears pre-decoded grid and loupe thumbnails from RAM."));
    EXPECT_EQ(SettingsState::cacheDetailText(true).text, QStringLiteral("Cleared decoded preview cache."));
    EXPECT_TRUE(SettingsState::cacheDetailText(true).amber);
}

TEST(SettingsStateTest, LanguageModelStatus) {
    // Shared by two rows: a device that is not eligible and a model that is unavailable for
    // another reason give the same title and ending.
    const QString local = QStringLiteral(
        "No on-device language model is available, so written look descriptions are not applied. Culling by "
        "sharpness and eye openness, Auto Film and local masks run on this computer.");
    struct Case {
        LanguageModelAvailability availability;
        const char* title;
        // Only the end of the detail is compared in the loop. The beginnings for notEnabled and
        // modelNotReady are checked after it.
        QString detailEnd;
    };
    const Case cases[] = {
        {LanguageModelAvailability::available, "On-Device Language Model Ready", " use the on-device language model."},
        {LanguageModelAvailability::deviceNotEligible, "On-Device Language Model Not Available", local},
        {LanguageModelAvailability::notEnabled, "The On-Device Language Model Is Turned Off",
         " Local Vision culling and deterministic develop parsing remain fully active."},
        {LanguageModelAvailability::modelNotReady, "On-Device Model Preparing",
         " Quorvel automatically uses local Vision and develop heuristics meanwhile."},
        {LanguageModelAvailability::unavailable, "On-Device Language Model Not Available", local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const IntelligenceStatus status = SettingsState::intelligenceStatus(c.availability);
        EXPECT_EQ(status.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(status.detail.endsWith(c.detailEnd)) << status.detail.toStdString();
    }
    EXPECT_TRUE(SettingsState::intelligenceStatus(LanguageModelAvailability::notEnabled)
                    .detail.startsWith(QStringLiteral("Enable the on-device language model in System Settings to "
                                                      "unlock generative look suggestions.")));
    EXPECT_TRUE(SettingsState::intelligenceStatus(LanguageModelAvailability::modelNotReady)
                    .detail.startsWith(QStringLiteral("The system is still preparing the on-device model.")));
}

TEST(SettingsStateTest, HomeFolderAsTilde) {
    struct Case {
        const char* label;
        const char* path;
        const char* home;
        const char* shown;
    };
    // The home folder matches only as a whole path part: /home/anna begins with the letters of
    // /home/ann, but no slash follows, so it stays. A slash at the end of home makes no
    // difference, and home itself becomes a bare "~". With "/" as home every absolute path would
    // match, so that case leaves the path as it is.
    const Case cases[] = {
        {"inside the home folder", "/home/ann/Pictures/Quorvel Library", "/home/ann", "~/Pictures/Quorvel Library"},
        {"home given with a slash", "/home/ann/Pictures", "/home/ann/", "~/Pictures"},
        {"the home folder itself", "/home/ann", "/home/ann", "~"},
        {"outside the home folder", "/srv/photos/Library", "/home/ann", "/srv/photos/Library"},
        {"a sibling named like home", "/home/anna/Library", "/home/ann", "/home/anna/Library"},
        {"root as home changes nothing", "/data/Library", "/", "/data/Library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(abbreviatingWithTilde(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.shown));
    }
}

TEST(SettingsStateTest, ShortcutCards) {
    const auto& cards = SettingsState::shortcutCards();
    // ASSERT stops the test here, because the loop and the checks at the end index the cards and
    // the arrays of four by position.
    ASSERT_EQ(cards.size(), 4U);
    const std::size_t sizes[] = {7, 8, 9, 8};
    const char* titles[] = {"WORKSPACES & VIEWS", "CULLING & ORGANIZATION", "ENLARGER & EDIT TOOLS",
                            "RECIPES, IMPORT & EXPORT"};
    // Every key the menu bar binds, in the texts the menus show.
    std::set<QString> menuKeys;
    for (const CommandShortcut& shortcut : AppCommands::shortcuts()) {
        // A command can have several sequences, and each one counts. The text comes from
        // shortcutText, so the cards must match its spelling exactly.
        for (const QKeySequence& sequence : shortcut.sequences) menuKeys.insert(AppCommands::shortcutText(sequence));
    }
    int ctrlTexts = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(cards[i].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(cards[i].rows.size(), sizes[i]);
        for (const ShortcutRow& row : cards[i].rows) {
            // One row can name two keys: "Ctrl+Z / Ctrl+Shift+Z" splits into two parts that are
            // looked up separately. The separator has one space on each side, so "Ctrl++ / Ctrl+-"
            // also splits cleanly into "Ctrl++" and "Ctrl+-".
            for (const QString& part : row.keys.split(QStringLiteral(" / "))) {
                // Single keys such as the backslash or the brackets are passed over and not
                // compared with the menu bar.
                if (!part.startsWith(QLatin1String("Ctrl+"))) continue;
                ++ctrlTexts;
                EXPECT_TRUE(menuKeys.count(part)) << part.toStdString() << " is no key of the menu bar";
            }
        }
    }
    // Counts parts, not rows, so a pair adds two. Without this number a card whose texts lost the
    // "Ctrl+" prefix would be skipped above and the test would still pass.
    EXPECT_EQ(ctrlTexts, 19);
    // Rows count from 0, so rows[5] is the sixth. These checks tie keys to their places, which the
    // lookup above cannot do: it accepts any bound key in any row.
    EXPECT_EQ(cards[0].rows[5].keys, QStringLiteral("Ctrl+I"));
    EXPECT_EQ(cards[1].rows[5].keys, QStringLiteral("Ctrl+A / Ctrl+D"));
    EXPECT_EQ(cards[1].rows[7].keys, QStringLiteral("Ctrl+'"));
    EXPECT_EQ(cards[2].rows[0].keys, QStringLiteral("\\"));
    EXPECT_EQ(cards[2].rows[5].keys, QStringLiteral("[  /  ]"));
    EXPECT_EQ(cards[2].rows[8].keys, QStringLiteral("Ctrl++ / Ctrl+-"));
    EXPECT_EQ(cards[3].rows[1].keys, QStringLiteral("Ctrl+Shift+C / Ctrl+Shift+V"));
    EXPECT_EQ(cards[3].rows[4].keys, QStringLiteral("Ctrl+Z / Ctrl+Shift+Z"));
    EXPECT_EQ(cards[3].rows[5].description, QStringLiteral("Import Photos\u2026"));
    EXPECT_EQ(cards[3].rows[7].keys, QStringLiteral("Ctrl+R"));
    EXPECT_EQ(cards[3].rows[7].description, QStringLiteral("Reveal Original in File Manager"));
}

}  // namespace
}  // namespace quorvel::testing
