// The file panel sheet's logic: the folder listing on real folders and the selection rules.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "views/shell/FilePanelState.hpp"
#include "views/shell/FolderListing.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Puts small trees of real files on disk for FolderListing and tables of plain entries before
// FilePanelState, which are tested apart from each other. The listing keeps the shown folder, its
// entries and the last error; the state keeps the selection or the typed name and is handed the
// shown folder when asked for the chosen paths. TempTree builds one folder per case and removes it
// when the case ends, so no case sees another's files.
class TempTree {
public:
    TempTree() {
        // The process id separates test programs running side by side, the counter separates trees
        // within one program.
        path_ = fs::temp_directory_path() / ("quorvel-panel-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        // A run that was killed may have left a folder with the same number behind.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempTree() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which would end the
        // program from a destructor. Links are removed as links, so the one pointing at its parent
        // is not followed.
        fs::remove_all(path_, ignored);
    }
    // "name/" makes a folder, "name->target" a symbolic link, anything else an empty file.
    void add(const std::string& spec) const {
        if (spec.ends_with('/')) {
            fs::create_directories(path_ / spec);
        } else if (const auto arrow = spec.find("->"); arrow != std::string::npos) {
            // For "in/up->.." the arrow is at 5, giving the target ".." and the link "in/up". The
            // target is stored as written and resolves from the link's own folder, here to the
            // tree's root. Parents are not created in this branch, so a file such as "in/a.jpg"
            // has to come earlier in the list.
            fs::create_symlink(spec.substr(arrow + 2), path_ / spec.substr(0, arrow));
        } else {
            fs::create_directories((path_ / spec).parent_path());
            std::ofstream(path_ / spec) << "x";
        }
    }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Marks folders with a slash, so one comparison covers order, names and kind.
std::vector<std::string> names(const FolderListing& listing) {
    std::vector<std::string> result;
    for (const PanelEntry& entry : listing.entries()) result.push_back(entry.path.filename().string() + (entry.isFolder ? "/" : ""));
    return result;
}

TEST(FolderListing, OrderHiddenEntriesTypesAndUnreadableFolders) {
    struct Case {
        const char* label;
        std::vector<std::string> tree;
        std::vector<std::string> extensions;
        std::string open;                  // below the tree
        std::vector<std::string> listed;   // folders end in "/"
        std::string error;
    };
    // Extensions match in any case, and folders are listed whatever the filter. Natural order
    // compares numbers by value and ignores case: 2, 3, 10. In the last two cases opening fails,
    // so the entries of the folder shown before must remain, together with the error.
    const std::vector<Case> cases = {
        {"preset files", {"b.JSON", "a.quorvelpreset", "c.txt", ".hidden", ".config/", "sub/"}, {"quorvelpreset", "json"}, "",
         {"sub/", "a.quorvelpreset", "b.JSON"}, ""},
        {"natural order, folders first", {"IMG_10.jpg", "IMG_2.jpg", "img_3.jpg", "Zeta/", "alpha/"}, {}, "",
         {"alpha/", "Zeta/", "IMG_2.jpg", "img_3.jpg", "IMG_10.jpg"}, ""},
        {"links: to a parent one level, to itself left out", {"in/a.jpg", "in/up->..", "in/loop->loop"}, {}, "in",
         {"up/", "a.jpg"}, ""},
        {"names with spaces, # and %", {"a b#1.jpg", "100%.jpg"}, {"JPG"}, "", {"100%.jpg", "a b#1.jpg"}, ""},
        {"a file is not a folder", {"one.jpg", "photo.jpg"}, {}, "photo.jpg", {"one.jpg", "photo.jpg"},
         "The folder \u201Cphoto.jpg\u201D can't be opened."},
        {"a folder that is not there", {"one.jpg"}, {}, "gone", {"one.jpg"}, "The folder \u201Cgone\u201D can't be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        for (const std::string& spec : c.tree) tree.add(spec);
        FolderListing listing(c.extensions);
        ASSERT_TRUE(listing.open(tree.path()));
        if (!c.open.empty()) {
            // open must return true exactly when the case expects no error.
            EXPECT_EQ(listing.open(tree.path() / c.open), c.error.empty());
        }
        EXPECT_EQ(names(listing), c.listed);
        EXPECT_EQ(listing.error().toStdString(), c.error);
        EXPECT_EQ(listing.rowCount(), static_cast<int>(c.listed.size()));
    }
}

TEST(FolderListing, AShownFolderThatIsDeletedGivesWayToItsParent) {
    TempTree tree;
    tree.add("Trip/Day 1/a.jpg");
    FolderListing listing;
    ASSERT_TRUE(listing.openPath(QString::fromStdString((tree.path() / "Trip").string())));
    // Row 0 is "Day 1", the single entry of Trip.
    ASSERT_TRUE(listing.openRow(0));
    EXPECT_EQ(listing.folder(), tree.path() / "Trip" / "Day 1");
    fs::remove_all(tree.path() / "Trip");
    // Both Day 1 and Trip are gone, so the listing has to climb two levels to the tree's root,
    // which is now empty. The error still names Day 1, the folder that was being shown.
    listing.refresh();
    EXPECT_EQ(listing.folder(), tree.path());
    EXPECT_TRUE(listing.entries().empty());
    EXPECT_EQ(listing.error().toStdString(), "The folder \u201CDay 1\u201D can't be opened.");
    // With no rows left, index 0 is out of range and must be refused.
    EXPECT_FALSE(listing.openRow(0));
}

TEST(FilePanelState, WhatMayBeChosen) {
    // Nothing creates this folder; each entry carries its own folder flag, so the rules can be
    // tested without files.
    const fs::path shown = "/photos";
    const PanelEntry folder{shown / "Trip", true}, jpeg{shown / "a.jpg", false}, raw{shown / "b.dng", false};
    const PanelEntry preset{shown / "X.JSON", false}, text{shown / "notes.txt", false};
    struct Case {
        const char* label;
        FilePanelChoice choice;
        bool multiple;
        std::vector<std::string> extensions;
        std::vector<PanelEntry> selection;
        std::vector<fs::path> chosen;  // empty: confirm disabled
    };
    // A single unsuitable entry blocks the whole selection: X.JSON with notes.txt gives nothing,
    // not just the preset. An empty selection counts as the shown folder when folders alone are
    // chosen, but as nothing when files may be chosen too.
    const std::vector<Case> cases = {
        {"one file", FilePanelChoice::files, false, {}, {jpeg}, {jpeg.path}},
        {"two files where one may be chosen", FilePanelChoice::files, false, {}, {jpeg, raw}, {}},
        {"two files where several may be", FilePanelChoice::files, true, {}, {jpeg, raw}, {jpeg.path, raw.path}},
        {"a folder where files are chosen", FilePanelChoice::files, false, {}, {folder}, {}},
        {"nothing where files are chosen", FilePanelChoice::files, true, {}, {}, {}},
        {"nothing where a folder is chosen: the shown one", FilePanelChoice::folders, false, {}, {}, {shown}},
        {"a folder", FilePanelChoice::folders, false, {}, {folder}, {folder.path}},
        {"a file where a folder is chosen", FilePanelChoice::folders, false, {}, {jpeg}, {}},
        {"a folder and a file together", FilePanelChoice::filesAndFolders, true, {}, {folder, jpeg}, {folder.path, jpeg.path}},
        {"nothing where both may be chosen", FilePanelChoice::filesAndFolders, true, {}, {}, {}},
        {"an allowed type in another case", FilePanelChoice::files, true, {"quorvelpreset", "json"}, {preset}, {preset.path}},
        {"a type not allowed", FilePanelChoice::files, true, {"quorvelpreset", "json"}, {preset, text}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FilePanelState state({.choice = c.choice, .multiple = c.multiple, .allowedExtensions = c.extensions});
        state.setSelection(c.selection);
        // canConfirm and chosen are checked against the same expectation, so an enabled button
        // always has paths to hand over in these cases.
        EXPECT_EQ(state.canConfirm(), !c.chosen.empty());
        EXPECT_EQ(state.chosen(shown), c.chosen);
        EXPECT_EQ(state.confirmTitle(), "Open");
    }
}

TEST(FilePanelState, SaveNames) {
    TempTree tree;
    tree.add("Dusk.quorvelpreset");
    struct Case {
        std::string name;
        std::string fileName;  // empty: confirm disabled
        bool asksToReplace;
    };
    // "Dusk" gains the extension and meets the existing file, so it asks. "Dawn.QuorvelPreset"
    // already has it in another case and stays as typed, while "Dusk.txt" gets it appended. The
    // last name needs its length of 3, as a plain literal would stop at the zero byte and become
    // the valid name "a".
    for (const Case& c : {Case{"Dusk", "Dusk.quorvelpreset", true}, Case{"Dawn.QuorvelPreset", "Dawn.QuorvelPreset", false},
                          Case{"Dusk.txt", "Dusk.txt.quorvelpreset", false}, Case{"a/b", "", false}, Case{"", "", false},
                          Case{".", "", false}, Case{"..", "", false}, Case{std::string("a\0b", 3), "", false}}) {
        SCOPED_TRACE(c.name);
        FilePanelState state({.kind = FilePanelRequest::Kind::save, .prompt = "Export",
                              .allowedExtensions = {"quorvelpreset"}, .proposedName = "Quorvel Presets.quorvelpreset"});
        EXPECT_EQ(state.name(), "Quorvel Presets.quorvelpreset");
        EXPECT_EQ(state.confirmTitle(), "Export");
        state.setName(c.name);
        EXPECT_EQ(state.canConfirm(), !c.fileName.empty());
        EXPECT_EQ(state.chosen(tree.path()),
                  c.fileName.empty() ? std::vector<fs::path>{} : std::vector<fs::path>{tree.path() / c.fileName});
        // A rejected name must not lead to a question either, even where the bare path exists, as
        // with "." and "..".
        EXPECT_EQ(state.replaceQuestion(tree.path()).has_value(), c.asksToReplace);
    }
    // The proposed name lacks the extension and is never edited, yet the question must name the
    // completed file. Without a prompt the button falls back to "Save".
    FilePanelState state({.kind = FilePanelRequest::Kind::save, .allowedExtensions = {"quorvelpreset"}, .proposedName = "Dusk"});
    // An empty optional compares unequal to the text, so a missing question fails here too.
    EXPECT_EQ(state.replaceQuestion(tree.path()), "\u201CDusk.quorvelpreset\u201D already exists. Do you want to replace it?");
    EXPECT_EQ(state.confirmTitle(), "Save");
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit code, which is how a test runner learns of failures.
    return RUN_ALL_TESTS();
}
