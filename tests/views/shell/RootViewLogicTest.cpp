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

TEST(RemoveConfirmationTest, TitleAndTrashActionFollowTheTargets) {
    const Uuid managed = Uuid::random();
    const Uuid added = Uuid::random();
    const Uuid added2 = Uuid::random();
    const Uuid unknown = Uuid::random();
    const std::map<Uuid, bool> library{{managed, true}, {added, false}, {added2, false}};
    const auto lookup = [&library](const Uuid& id) -> std::optional<bool> {
        const auto found = library.find(id);
        if (found == library.end()) return std::nullopt;
        return found->second;
    };

    struct Case {
        const char* label;
        std::vector<Uuid> targets;
        std::string title;
        bool offersTrash;
    };
    const Case cases[] = {
        {"no targets", {}, "Remove 0 photos from the library?", false},
        {"one added", {added}, "Remove this photo from the library?", false},
        {"one managed", {managed}, "Remove this photo from the library?", true},
        {"three, managed first", {managed, added, added2}, "Remove 3 photos from the library?", true},
        {"three, managed last", {added, added2, managed}, "Remove 3 photos from the library?", true},
        {"three, none managed", {added, added2, unknown}, "Remove 3 photos from the library?", false},
        {"unknown ids are skipped, still counted", {unknown, unknown, managed}, "Remove 3 photos from the library?", true},
        {"one unknown", {unknown}, "Remove this photo from the library?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RemoveConfirmation confirmation = RemoveConfirmation::make(c.targets, lookup);
        EXPECT_EQ(confirmation.title, c.title);
        EXPECT_EQ(confirmation.offersTrash, c.offersTrash);
        EXPECT_EQ(confirmation.message,
                  "Edits are lost. Photos added from a folder stay where they are; copies the library made can go to the "
                  "Trash.");
    }
}

TEST(RemoveConfirmationTest, StopsAtTheFirstManagedPhoto) {
    const Uuid managed = Uuid::random();
    const Uuid later = Uuid::random();
    std::vector<Uuid> asked;
    const auto lookup = [&](const Uuid& id) -> std::optional<bool> {
        asked.push_back(id);
        return id == managed;
    };
    EXPECT_TRUE(RemoveConfirmation::make({managed, later}, lookup).offersTrash);
    EXPECT_EQ(asked, std::vector<Uuid>{managed});
}

TEST(DropImportTest, KeepsLocalFilesInDropOrder) {
    struct Case {
        const char* label;
        QList<QUrl> urls;
        QString text;
        std::vector<std::string> locations;
    };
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
