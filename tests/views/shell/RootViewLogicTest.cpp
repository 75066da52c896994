// The root view's decisions: the remove confirmation's texts and actions, and which locations
// a drop on the window imports.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "views/shell/DropImport.hpp"
#include "views/shell/RemoveConfirmation.hpp"

namespace quorvel::testing {
namespace {

// Feeds tables of cases to two decisions that need neither a window nor a model.
// RemoveConfirmation::make takes target ids and a lookup callback and gives back title, message
// and Trash choice; dropImportLocations takes a drop's URLs and text and gives back paths. Each
// table row has a label that SCOPED_TRACE adds to a failure. One further test watches the lookup
// calls themselves instead of the texts.
TEST(RemoveConfirmationTest, TextsNameWhatGoesAndTrashFollowsTheTargets) {
    const Uuid managed = Uuid::random();
    const Uuid added = Uuid::random();
    const Uuid added2 = Uuid::random();
    const Uuid added3 = Uuid::random();
    const Uuid unknown = Uuid::random();
    using Target = RemoveConfirmation::Target;
    const std::map<Uuid, Target> library{{managed, {"M.jpg", true}},
                                         {added, {"A.jpg", false}},
                                         {added2, {"B.jpg", false}},
                                         {added3, {"C.jpg \u00B7 Copy 1", false}}};
    // An id outside the map gives nullopt, which is how a photo the library does not know reaches
    // make. The id `unknown` is left out of the map for this.
    const auto lookup = [&library](const Uuid& id) -> std::optional<Target> {
        const auto found = library.find(id);
        if (found == library.end()) return std::nullopt;
        return found->second;
    };
    const std::string consequences =
        "Edits are lost. Photos added from a folder stay where they are; copies the library made can go to the Trash.";

    struct Case {
        const char* label;
        std::vector<Uuid> targets;
        std::string title;
        // Joined straight to the consequences, so a filled value ends in a full stop and a space.
        // It is empty for a single target, whose name is already in the title.
        std::string names;  // what the message says before the consequences
        bool offersTrash;
    };
    // At most three names are listed, and the rest is the target count minus those names: four
    // known targets give 4 - 3 = 1 more, two unknown and one known give 3 - 1 = 2 more. The same
    // unknown id twice counts as two. In the four-target row the managed photo comes last, so the
    // Trash choice has to look past the listed names.
    const Case cases[] = {
        {"no targets", {}, "Remove 0 photos from the library?", "", false},
        {"one added", {added}, "Remove \u201CA.jpg\u201D from the library?", "", false},
        {"one managed", {managed}, "Remove \u201CM.jpg\u201D from the library?", "", true},
        {"a virtual copy by its name", {added3}, "Remove \u201CC.jpg \u00B7 Copy 1\u201D from the library?", "", false},
        {"two", {added, managed}, "Remove 2 photos from the library?", "\u201CA.jpg\u201D, \u201CM.jpg\u201D. ", true},
        {"three, managed first", {managed, added, added2}, "Remove 3 photos from the library?",
         "\u201CM.jpg\u201D, \u201CA.jpg\u201D, \u201CB.jpg\u201D. ", true},
        {"four: three names and the rest counted", {added, added2, added3, managed}, "Remove 4 photos from the library?",
         "\u201CA.jpg\u201D, \u201CB.jpg\u201D, \u201CC.jpg \u00B7 Copy 1\u201D and 1 more. ", true},
        {"unknown ids are counted, never named", {unknown, unknown, added}, "Remove 3 photos from the library?",
         "\u201CA.jpg\u201D and 2 more. ", false},
        {"one unknown", {unknown}, "Remove this photo from the library?", "", false},
        {"only unknown ones", {unknown, unknown}, "Remove 2 photos from the library?", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RemoveConfirmation confirmation = RemoveConfirmation::make(c.targets, lookup);
        EXPECT_EQ(confirmation.title, c.title);
        EXPECT_EQ(confirmation.offersTrash, c.offersTrash);
        EXPECT_EQ(confirmation.message, c.names + consequences);
    }
}

// A large selection is not read whole once the Trash choice and the names are settled.
TEST(RemoveConfirmationTest, StopsOnceTrashAndNamesAreSettled) {
    std::vector<Uuid> targets;
    for (int i = 0; i < 6; ++i) targets.push_back(Uuid::random());
    std::vector<Uuid> asked;
    const auto lookup = [&](const Uuid& id) -> std::optional<RemoveConfirmation::Target> {
        asked.push_back(id);
        // Only the second target is managed, so the Trash choice is settled after two lookups and
        // the third name after three.
        return RemoveConfirmation::Target{.name = "x.jpg", .managed = id == targets[1]};
    };
    EXPECT_TRUE(RemoveConfirmation::make(targets, lookup).offersTrash);
    // Comparing the whole list checks order and number: targets 0, 1 and 2 are asked for once
    // each, 3 to 5 not at all.
    EXPECT_EQ(asked, std::vector<Uuid>(targets.begin(), targets.begin() + 3));
}

TEST(DropImportTest, KeepsLocalFilesInDropOrder) {
    struct Case {
        const char* label;
        QList<QUrl> urls;
        QString text;
        std::vector<std::string> locations;
    };
    // Text counts only when the drop has no URLs: the web-address row also carries a file URL as
    // text and still gives nothing. Within text both line endings work, the last newline adds no
    // empty entry, %20 becomes a space, and a bare path such as /photos/a.jpg is not taken.
    const Case cases[] = {
        {"two files and a web address",
         {QUrl::fromLocalFile("/photos/b.jpg"), QUrl("http://example.com/a.jpg"), QUrl::fromLocalFile("/photos/a.dng")},
         {},
         {"/photos/b.jpg", "/photos/a.dng"}},
        {"a folder and a file that does not exist are passed on",
         {QUrl::fromLocalFile("/photos/trip"), QUrl::fromLocalFile("/nowhere/x.jpg")},
         {},
         {"/photos/trip", "/nowhere/x.jpg"}},
        {"text only, one file URL a line", {}, "file:///photos/a.jpg\r\nfile:///photos/b%20c.jpg\n", {"/photos/a.jpg", "/photos/b c.jpg"}},
        {"text that is no URL", {}, "holiday photos\n/photos/a.jpg", {}},
        {"web addresses only", {QUrl("https://example.com/a.jpg")}, "file:///photos/a.jpg", {}},
        {"empty drop", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> got;
        for (const auto& path : dropImportLocations(c.urls, c.text)) got.push_back(path.string());
        EXPECT_EQ(got, c.locations);
    }
}

}  // namespace
}  // namespace quorvel::testing
