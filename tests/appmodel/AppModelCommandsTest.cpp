// AppModel's commands for zoom, before/after, clipping warnings, canvas tools, the heal brush,
// film links, virtual copies and snapshots, on a real catalog and the real preset store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/FilmLink.hpp"
#include "model/PresetStore.hpp"
#include "model/PresetTransfer.hpp"
#include "model/UserPreset.hpp"

namespace quorvel::testing {

namespace {

// Launches a model and keeps shortcuts to the parts that tests touch. `model` is borrowed from
// `h.model`, so it is valid only while the harness keeps that model.
struct Library {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;

    // The model is launched before the photos go in, as IMG_0.dng, IMG_1.dng and so on, so
    // `ids[i]` is the photo at place i of the visible list. A count of 0 still gives a launched
    // model, enough for tests of view state.
    explicit Library(int count = 3) {
        ids = h.launchWithPhotos(count);
        model = h.model.get();
    }
    Catalog& catalog() const { return model->catalog(); }
    EditSessionState& edit() const { return *model->editState(); }
    // Turns a missing message into a text, so one string comparison can check both the wording and
    // silence.
    std::string message() const { return model->message().value_or("<none>"); }
};

namespace fs = std::filesystem;

// A real file with these bytes, its folders made as needed.
fs::path writeFile(const fs::path& path, const std::string& bytes = "raw") {
    // An output stream does not create folders, so without this the open would fail unnoticed. The
    // stream on the next line is a temporary that closes at the end of its statement, so the file
    // is complete when the path is returned.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Changes the catalog's record only and touches no file. A photo can thus point to a place where
// nothing exists, which is where relinking starts.
void movePhoto(Library& l, int photo, const fs::path& path) {
    l.catalog().updatePhoto(l.ids[std::size_t(photo)], [&](CatalogPhoto& p) {
        p.path = path.string();
        p.filename = path.filename().string();
    });
}

// Starts from the unedited recipe, so the look and the exposure of 0.4 are the only values a test
// has to find again after the link was opened.
std::string filmLink(const std::string& name, PhotoLook look) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.look = look;
    recipe.exposure = 0.4;
    return FilmLink::url(UserPreset::make(name, recipe), 400);
}

}  // namespace

TEST(AppModelCommands, ZoomInLadder) {
    struct Case {
        double from;  // 0: zoomed to fit
        double to;
    };
    // A scale just below a step counts as being on it: 1.44 is 0.06 short of 1.5 and goes there,
    // but 1.46 is only 0.04 short and goes on to 2. At the top, 7.9 and 8 both end at 8. The new
    // Library in each round keeps zoom and pan from leaking into the next row.
    for (const Case& c : {Case{0, 1}, Case{0.5, 1}, Case{1, 1.5}, Case{1.44, 1.5}, Case{1.46, 2}, Case{3, 4},
                          Case{7.9, 8}, Case{8, 8}}) {
        SCOPED_TRACE(c.from);
        Library l(0);
        // Any offset other than zero will do; it makes a cleared pan visible.
        l.edit().setPanOffset({30, 40});
        // A row of 0 leaves the zoom untouched and relies on a fresh edit state being zoomed to
        // fit.
        if (c.from > 0) {
            l.edit().setZoomToFit(false);
            l.edit().setZoomScale(c.from);
        }
        l.model->zoomIn();
        EXPECT_FALSE(l.edit().zoomToFit());
        EXPECT_DOUBLE_EQ(l.edit().zoomScale(), c.to);
        // Only the step from fit clears the pan.
        EXPECT_EQ(l.edit().panOffset(), c.from > 0 ? QSizeF(30, 40) : QSizeF(0, 0));
    }
    Library l(0);
    l.model->zoomToActualSize();
    // Set after the step to actual size, so the zero offset below can only come from zoomToFit().
    l.edit().setPanOffset({5, 5});
    l.model->zoomToFit();
    EXPECT_TRUE(l.edit().zoomToFit());
    EXPECT_EQ(l.edit().panOffset(), QSizeF(0, 0));
}

TEST(AppModelCommands, HealRadiusSteps) {
    struct Case {
        double from, delta, to;
    };
    // Small deltas are scaled by 100: 3 by 0.05 moves 5 up to 8, and 15 by -0.1 moves 10 down to
    // 5. A delta of 0.2 is added as it is and gives 3.2. The result stays between 0.5 and 20, so
    // 19.5 by 1 ends at 20 and 0.6 by -1 at 0.5.
    for (const Case& c : {Case{19.5, 1, 20}, Case{3, 0.05, 8}, Case{15, -0.1, 5}, Case{0.6, -1, 0.5}, Case{3, 0.2, 3.2}}) {
        // Two rows start from 3, so the trace names the delta as well.
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        Library l(0);
        l.edit().setHealRadius(c.from);
        l.model->adjustHealRadius(c.delta);
        EXPECT_DOUBLE_EQ(l.edit().healRadius(), c.to);
    }
}

// Before/after, clipping and canvas tool are checked in turn on one model. Within each block a
// step starts from the state the step before it left.
TEST(AppModelCommands, ViewSwitches) {
    Library l(0);
    // Held on purpose: cycling the mode must also release the hold.
    l.edit().setHoldBefore(true);
    l.model->cycleBeforeAfter();
    EXPECT_FALSE(l.edit().holdBefore());
    EXPECT_EQ(l.edit().beforeAfterMode(), BeforeAfterMode::toggle);
    // The first step landed on toggle, and three more must come round to off.
    for (int i = 0; i < 3; ++i) l.model->cycleBeforeAfter();
    EXPECT_EQ(l.edit().beforeAfterMode(), BeforeAfterMode::off);

    // A mixed state tells the toggle from one that flips each warning by itself, which would give
    // shadows on and highlights off here. One warning being on is enough to turn both off; only
    // with both off are both turned on.
    l.model->histogramState()->setClipping({.shadows = false, .highlights = true});
    l.model->toggleClippingWarnings();
    EXPECT_EQ(l.model->histogramState()->clipping(), (HistogramClipping{false, false}));
    l.model->toggleClippingWarnings();
    EXPECT_EQ(l.model->histogramState()->clipping(), (HistogramClipping{true, true}));

    // Choosing another tool replaces the current one without a stop at none. Choosing the current
    // tool again puts it away.
    l.model->toggleCanvasTool(ActiveEditCanvasTool::heal);
    EXPECT_EQ(l.edit().canvasTool(), ActiveEditCanvasTool::heal);
    l.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    EXPECT_EQ(l.edit().canvasTool(), ActiveEditCanvasTool::crop);
    l.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    EXPECT_EQ(l.edit().canvasTool(), ActiveEditCanvasTool::none);
}

// Covers a link's way in (refused, saved, applied) and its way out. Each block has its own
// Library, so presets and undo steps are counted from a fresh start.
TEST(AppModelCommands, FilmLinks) {
    {
        SCOPED_TRACE("malformed links change nothing");
        Library l;
        // With a photo active, a link accepted by mistake would be applied and leave an undo step.
        l.model->setActiveID(l.ids[0]);
        const std::size_t presets = l.model->presets().presets().size();
        // The three links fail in different ways: plain text, the right host under the wrong
        // scheme, and the right scheme and host with a film value of more than 5,000 characters.
        for (const std::string& link :
             {std::string("not a link"), "ftp://" + std::string(FilmLink::host()) + "/quorvel/?film=1abc",
              "https://" + std::string(FilmLink::host()) + "/quorvel/?film=1" + std::string(5000, 'A')}) {
            // Cleared in each round, so the message must come from this link and not from the one
            // before.
            l.model->setMessage(std::nullopt);
            l.model->handleOpenURL(link);
            EXPECT_EQ(l.message(), "That link is not a valid Quorvel Film Card.");
        }
        EXPECT_EQ(l.model->presets().presets().size(), presets);
        EXPECT_TRUE(l.model->undoStack().empty());
    }
    {
        SCOPED_TRACE("no active photo: saved, also under a changed name");
        Library l;
        l.model->setActiveID(std::nullopt);
        l.model->handleOpenURL(filmLink("Dusk", PhotoLook::hdr));
        EXPECT_EQ(l.message(), "Saved Film Card \u201CDusk\u201D to Presets");
        // The same link again is not dropped as a duplicate. It is stored as "Dusk 2", while the
        // message still gives the name in the link.
        l.model->handleOpenURL(filmLink("Dusk", PhotoLook::hdr));
        EXPECT_EQ(l.message(), "Saved Film Card \u201CDusk\u201D to Presets");
        // back() on an empty list is undefined, so the test stops here if nothing was saved.
        ASSERT_GE(l.model->presets().presets().size(), 2u);
        EXPECT_EQ(l.model->presets().presets().back().name, "Dusk 2");
        // Saving a preset changes no photo, so there is nothing to undo.
        EXPECT_TRUE(l.model->undoStack().empty());
    }
    {
        SCOPED_TRACE("an active photo: applied as one step");
        Library l;
        // The second photo is active, so applying the card to the first one in the list would fail
        // the checks.
        l.model->setActiveID(l.ids[1]);
        l.model->handleOpenURL(filmLink("Dusk", PhotoLook::hdr));
        EXPECT_EQ(l.message(), "Imported and applied \u201CDusk\u201D");
        const auto photo = l.catalog().photo(l.ids[1]);
        EXPECT_EQ(photo->recipe.look, PhotoLook::hdr);
        EXPECT_DOUBLE_EQ(photo->recipe.exposure, 0.4);
        // Look and exposure both changed, yet a single undo takes the whole card back.
        EXPECT_EQ(l.model->undoStack().size(), 1u);
    }
    {
        SCOPED_TRACE("the link of the active photo");
        Library l;
        // No photo is active yet, so there is no recipe to make a link from.
        EXPECT_FALSE(l.model->filmCardURL());
        LookRecipe recipe = uneditedLookRecipe();
        // Stored as auto_, but the preset read back from the link has the look natural, so a card
        // does not carry the automatic look.
        recipe.look = PhotoLook::auto_;
        l.catalog().setRecipes({{l.ids[0], recipe}});
        l.model->setActiveID(l.ids[0]);
        const auto link = l.model->filmCardURL();
        // The link is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(link);
        EXPECT_LE(link->size(), 400u);
        const auto preset = FilmLink::preset(*link);
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->look, PhotoLook::natural);
    }
}

// Runs as one story: the copy made first becomes the active photo, and the snapshots that follow
// are saved on it.
TEST(AppModelCommands, VirtualCopiesAndSnapshots) {
    Library l;
    // The collection holds the original alone and becomes the source, so the test can see whether
    // a copy made while viewing it joins it too.
    const auto collection = l.catalog().createCollection("Trip", {l.ids[0]}, std::nullopt);
    ASSERT_TRUE(collection);
    l.model->setSource(LibrarySource::collection(collection->id));
    l.model->setActiveID(l.ids[0]);
    l.model->createVirtualCopy();
    ASSERT_TRUE(l.model->activeID());
    const Uuid copy = *l.model->activeID();
    EXPECT_NE(copy, l.ids[0]);
    // The copy takes over both the active place and the selection, and stands right behind its
    // original in the collection.
    EXPECT_EQ(l.model->selection(), PhotoIDSet{copy});
    EXPECT_EQ(l.catalog().collections().front().photoIDs, (std::vector<Uuid>{l.ids[0], copy}));
    EXPECT_EQ(l.message(), "Created " + l.catalog().photo(copy)->copyName.value_or("Virtual Copy"));
    // Making a copy is not an undoable step.
    EXPECT_TRUE(l.model->undoStack().empty());

    // The spaces around the name are cut off before it is stored and shown.
    l.model->saveSnapshot("  Before grade ");
    EXPECT_EQ(l.message(), "Saved snapshot \u201CBefore grade\u201D");
    // An empty name is replaced by a numbered one. The copy already has one snapshot, so this one
    // becomes number 2.
    l.model->saveSnapshot("");
    EXPECT_EQ(l.message(), "Saved snapshot \u201CSnapshot 2\u201D");

    l.model->setActiveID(std::nullopt);
    // Cleared because both commands must stay silent without an active photo, and the last
    // snapshot left a message.
    l.model->setMessage(std::nullopt);
    l.model->saveSnapshot("x");
    l.model->createVirtualCopy();
    EXPECT_EQ(l.message(), "<none>");
}

// Each row runs its command on a new Library, then the message, the number of undo steps and the
// closed panel are checked, followed by the row's own check if it has one.
TEST(AppModelHousekeeping, CommandsAndTheirMessages) {
    struct Case {
        const char* label;
        std::function<void(Library&)> command;
        std::string message;  // "<none>": none
        // A row with steps must leave the first photo with a recipe other than `graded`, and one
        // undo must bring `graded` back.
        std::size_t steps;
        // Empty by default, so rows that need no further check can leave it out.
        std::function<void(Library&)> check = {};
    };
    // The rows capture this recipe and `snapshotOf` by reference, so both must live as long as the
    // table.
    LookRecipe graded = uneditedLookRecipe();
    graded.exposure = 1.2;
    // The id exists only once a snapshot was saved, so it is looked up when the command runs.
    // front() needs at least one snapshot on that photo.
    const auto snapshotOf = [](Library& l, int photo) { return l.catalog().photo(l.ids[std::size_t(photo)])->snapshots.front().id; };
    const std::vector<Case> cases = {
        {"restore a different snapshot",
         [&](Library& l) {
             l.model->setActiveID(l.ids[0]);
             l.model->saveSnapshot("Base");
             // Changes the recipe after the snapshot, so restoring has something to do. Going
             // straight to the catalog adds no undo step, which leaves the restore as the only
             // one.
             l.catalog().setRecipes({{l.ids[0], graded}});
             l.model->restoreSnapshot(snapshotOf(l, 0));
         },
         "Restored \u201CBase\u201D", 1},
        {"restore an equal snapshot",
         [&](Library& l) {
             l.model->setActiveID(l.ids[0]);
             l.model->saveSnapshot("Same");
             // The recipe still equals the snapshot, so the restore is announced but records no
             // step.
             l.model->restoreSnapshot(snapshotOf(l, 0));
         },
         "Restored \u201CSame\u201D", 0},
        {"a snapshot the active photo lacks",
         [&](Library& l) {
             l.model->setActiveID(l.ids[0]);
             l.model->saveSnapshot("Other");
             // The save left a message that would hide whether the restore below stays silent.
             l.model->setMessage(std::nullopt);
             l.model->setActiveID(l.ids[1]);
             // The id belongs to the first photo while the second is active. Snapshots are looked
             // up on the active photo only, so nothing is restored.
             l.model->restoreSnapshot(snapshotOf(l, 0));
         },
         "<none>", 0},
        {"import of three", [](Library& l) { l.model->didImport(l.ids); }, "Imported 3 photos", 0},
        {"import of one", [](Library& l) { l.model->didImport({l.ids[2]}); }, "Imported 1 photo", 0},
        {"import of none", [](Library& l) { l.model->didImport({}); }, "<none>", 0},
        {"relink a photo to a file with another name",
         [](Library& l) {
             // This only opens the panel. The relink happens when choose() on the next line
             // answers it.
             l.model->relinkPhoto(l.ids[0]);
             l.h.panels->choose({writeFile(l.h.library.path() / "moved" / "renamed.dng")});
         },
         "Relinked renamed.dng", 0,
         [](Library& l) {
             // The prompt names the photo by its old file name, which is the one the user has to
             // look for.
             EXPECT_EQ(l.h.panels->requests.back(),
                       (FilePanelRequest{.prompt = "Relink", .message = "Locate the original file for IMG_0.dng."}));
             EXPECT_EQ(l.catalog().photo(l.ids[0])->filename, "renamed.dng");
             // The photo now points to another file, so a new thumbnail is requested for it.
             EXPECT_EQ(l.h.thumbnailRequests.back(), std::vector<Uuid>{l.ids[0]});
         }},
        {"relink a photo to a location the library cannot store",
         [](Library& l) {
             l.model->relinkPhoto(l.ids[0]);
             // The byte 0xff never occurs in UTF-8, so this path is not valid text. The photo
             // keeps its old name, and no success is announced.
             l.h.panels->choose({writeFile(l.h.library.path() / "bad\xff.dng")});
         },
         "<none>", 0, [](Library& l) { EXPECT_EQ(l.catalog().photo(l.ids[0])->filename, "IMG_0.dng"); }},
        {"relink a photo, cancelled",
         [](Library& l) {
             l.model->relinkPhoto(l.ids[0]);
             l.h.panels->cancel();
         },
         "<none>", 0, [](Library& l) { EXPECT_EQ(l.catalog().photo(l.ids[0])->filename, "IMG_0.dng"); }},
        {"relink a folder: one photo directly in it, one in a subfolder",
         [](Library& l) {
             const fs::path root = l.h.library.path();
             // Only the records move to "Old"; the files are made under "New". The third photo
             // stays outside "Old" and is not counted, hence 2 in the message.
             movePhoto(l, 0, root / "Old" / "IMG_0.dng");
             movePhoto(l, 1, root / "Old" / "Day 2" / "IMG_1.dng");
             writeFile(root / "New" / "IMG_0.dng");
             writeFile(root / "New" / "Day 2" / "IMG_1.dng");
             // With a slash at the end, the last component of the path is empty. The prompt must
             // still call the folder "Old".
             l.model->relinkFolder((root / "Old").string() + "/");
             l.h.panels->choose({root / "New"});
         },
         "Relinked 2 photos", 0,
         [](Library& l) {
             EXPECT_EQ(l.h.panels->requests.back(),
                       (FilePanelRequest{.prompt = "Relink Folder",
                                         .message = "Choose the new location for Old.",
                                         .choice = FilePanelChoice::folders}));
             // The part below the chosen folder is kept, so "Old/Day 2/IMG_1.dng" becomes "New/Day
             // 2/IMG_1.dng".
             EXPECT_EQ(l.catalog().photo(l.ids[1])->path, (l.h.library.path() / "New" / "Day 2" / "IMG_1.dng").string());
         }},
        {"relink a folder without matches",
         [](Library& l) {
             movePhoto(l, 0, l.h.library.path() / "Old" / "IMG_0.dng");
             // The folder exists but has no file to match, so the path stays as it was and the
             // message names the chosen folder.
             fs::create_directories(l.h.library.path() / "Empty");
             l.model->relinkFolder((l.h.library.path() / "Old").string());
             l.h.panels->choose({l.h.library.path() / "Empty"});
         },
         "No matching originals found in Empty", 0,
         [](Library& l) { EXPECT_EQ(l.catalog().photo(l.ids[0])->path, (l.h.library.path() / "Old" / "IMG_0.dng").string()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        c.command(l);
        EXPECT_EQ(l.message(), c.message);
        EXPECT_EQ(l.model->undoStack().size(), c.steps);
        // A panel left open would mean that a row never answered its request.
        EXPECT_FALSE(l.h.panels->isOpen());
        if (c.check) c.check(l);
        if (c.steps > 0) {
            // Makes sure the command really changed the recipe; otherwise the check after undo()
            // would prove nothing.
            EXPECT_NE(l.catalog().photo(l.ids[0])->recipe, graded);
            l.model->undo();
            EXPECT_EQ(l.catalog().photo(l.ids[0])->recipe, graded);
        }
    }

    // What an import shows.
    Library l;
    // Of the three photos only this one is edited, so it is the only one in the thumbnail request
    // below.
    l.catalog().setRecipes({{l.ids[1], graded}});
    // Workspace and selection start away from what an import should show, so each reset can be
    // seen.
    l.model->setWorkspace(Workspace::edit);
    l.model->setSelection({l.ids[2]});
    // Drops earlier requests, since the comparison below expects exactly one batch.
    l.h.thumbnailRequests.clear();
    l.model->didImport(l.ids);
    EXPECT_EQ(l.model->source(), LibrarySource::lastImport());
    EXPECT_TRUE(l.model->selection().empty());
    // The first imported photo becomes active although the selection is empty.
    EXPECT_EQ(l.model->activeID(), std::optional<Uuid>(l.ids[0]));
    EXPECT_EQ(l.model->workspace(), Workspace::library);
    EXPECT_EQ(l.h.thumbnailRequests, (std::vector<std::vector<Uuid>>{{l.ids[1]}}));

    // A RAW photo's import thumbnail (the camera's preview) only stands in until its
    // rendering lands: unedited RAWs are queued too, in import order.
    Library raws;
    // The formats are set on the last photo first, so the order 0, 2 in the request cannot come
    // from the order of these updates. The photo between them is unedited and not marked as RAW,
    // and it is left out.
    raws.catalog().updatePhoto(raws.ids[2], [](CatalogPhoto& p) { p.format = CaptureFormat::bayerRAW; });
    raws.catalog().updatePhoto(raws.ids[0], [](CatalogPhoto& p) { p.format = CaptureFormat::proRAW; });
    raws.h.thumbnailRequests.clear();
    raws.model->didImport(raws.ids);
    EXPECT_EQ(raws.h.thumbnailRequests, (std::vector<std::vector<Uuid>>{{raws.ids[0], raws.ids[2]}}));
}

TEST(AppModelHousekeeping, KeywordsAndRemoval) {
    // Four photos, so that two removals of two each end with an empty library.
    Library l(4);
    l.model->setSelection({l.ids[0], l.ids[1]});
    l.model->setActiveID(l.ids[0]);
    // Only blanks and a line break: nothing remains after trimming, so no keyword is added.
    l.model->addKeyword("   \n ");
    EXPECT_TRUE(l.catalog().photo(l.ids[0])->keywords.empty());
    l.model->addKeyword("  coast\n");
    // Checks the photo that is selected but not active, because a keyword goes to the whole
    // selection.
    EXPECT_EQ(l.catalog().photo(l.ids[1])->keywords, (std::vector<std::string>{"coast"}));

    l.model->removeFromLibrary(false);
    EXPECT_FALSE(l.catalog().index().contains(l.ids[0]));
    EXPECT_TRUE(l.model->selection().empty());
    // Removal takes the whole selection. The active place passes to the next photo that is left,
    // while the selection stays empty.
    EXPECT_EQ(l.model->activeID(), std::optional<Uuid>(l.ids[2]));
    l.model->setSelection({l.ids[2], l.ids[3]});
    l.model->removeFromLibrary(false);
    // No photo is left to take over, so there is no active one.
    EXPECT_FALSE(l.model->activeID());
}

TEST(AppModelHousekeeping, MoveToolSkipsFloatingTools) {
    Library l(0);
    l.model->setToolOrder({EditTool::films, EditTool::presets, EditTool::light, EditTool::color});
    l.model->setUndocked({EditTool::presets});
    // The docked tool above light is films, since presets floats. The two trade places and presets
    // keeps its own: films, presets, light becomes light, presets, films.
    l.model->moveTool(EditTool::light, -1);
    const EditToolList swapped = {EditTool::light, EditTool::presets, EditTool::films, EditTool::color};
    EXPECT_EQ(l.model->toolOrder(), swapped);
    // Saved as given; reading completes the order with the tools it lacks.
    const EditToolList saved = loadEditToolOrder(l.h.defaults);
    // std::equal with three iterators reads as many entries of `saved` as `swapped` has, so the
    // saved list must hold at least four.
    EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), saved.begin()));
    l.model->moveTool(EditTool::presets, 1);  // floating
    l.model->moveTool(EditTool::light, -1);   // already first
    l.model->moveTool(EditTool::color, 1);    // already last
    EXPECT_EQ(l.model->toolOrder(), swapped);
}

TEST(AppModelCommands, ChooseImportFiles) {
    Library l(0);
    l.model->chooseImportFiles();
    EXPECT_EQ(l.h.panels->requests.back(),
              (FilePanelRequest{.prompt = "Review Import",
                                .message = "Choose photos or folders. RAW, DNG, HEIF, JPEG and TIFF are supported.",
                                .choice = FilePanelChoice::filesAndFolders,
                                .multiple = true}));
    l.h.panels->cancel();
    // A cancelled panel sets no import source.
    EXPECT_FALSE(l.model->importSource());

    // Neither path exists on disk. The choice is handed on unchanged and in order, a folder next
    // to a file.
    const std::vector<fs::path> chosen = {l.h.library.path() / "Trip", l.h.library.path() / "a.dng"};
    l.model->chooseImportFiles();
    l.h.panels->choose(chosen);
    ASSERT_TRUE(l.model->importSource());
    EXPECT_EQ(l.model->importSource()->kind(), ImportSource::Kind::files);
    EXPECT_EQ(l.model->importSource()->filePaths(), chosen);
}

// The fake runner only records a run and never ends it, so the test itself clears progress and
// task where a real run would.
TEST(AppModelCommands, AICullStartAndCancel) {
    Library l(4);
    // Starting only posts the run, so the executor must be drained before the runner has recorded
    // it. Gives the ids of the latest run, or none if there was none.
    const auto runIDs = [&l] {
        l.h.executor.drain();
        return l.h.cullRuns.empty() ? std::vector<Uuid>{} : l.h.cullRuns.back().ids;
    };
    // A summary from an earlier run, which the new start must clear.
    l.model->setCullSummary(CullSummary{.analyzed = 9});
    l.model->setSelection({l.ids[2]});
    l.model->startAICull();
    // Checked before anything is drained: the progress is there from the moment of the start.
    EXPECT_EQ(l.model->cullProgress(), (CullProgress{.done = 0, .total = 4}));
    EXPECT_FALSE(l.model->cullSummary());
    EXPECT_EQ(runIDs(), l.ids);  // one selected: the whole visible list

    l.model->startAICull(std::vector<Uuid>{l.ids[0]});  // ignored while the run is pending
    // Nothing was posted by the second start, so the executor has nothing to do.
    EXPECT_EQ(l.h.executor.drain(), 0u);
    EXPECT_EQ(l.h.cullRuns.size(), 1u);

    l.model->cancelAICull();
    // Cancelling only asks the run to stop. Task and progress stay until the run lets go of them.
    EXPECT_TRUE(l.h.cullRuns.back().task.token().stop_requested());
    EXPECT_TRUE(l.model->cullTask());  // the run clears it as its last act
    EXPECT_EQ(l.model->cullProgress(), (CullProgress{.done = 0, .total = 4}));
    // Plays the end of the run. As long as a task is set, the next start would be ignored.
    l.model->setCullProgress(std::nullopt);
    l.model->setCullTask(std::nullopt);

    // Selected in the order 3, 1, 0, but the run gets them in visible order: 0, 1, 3.
    l.model->setSelection({l.ids[3], l.ids[1], l.ids[0]});
    l.model->startAICull();
    EXPECT_EQ(runIDs(), (std::vector<Uuid>{l.ids[0], l.ids[1], l.ids[3]}));  // the targets
    // Each run has its own stop token, so the earlier cancel does not reach this one.
    EXPECT_FALSE(l.h.cullRuns.back().task.token().stop_requested());
    l.model->setCullTask(std::nullopt);

    // Unknown ids are skipped; none left starts nothing.
    l.model->setCullProgress(std::nullopt);
    l.model->startAICull(std::vector<Uuid>{Uuid::random()});
    EXPECT_FALSE(l.model->cullTask());
    EXPECT_FALSE(l.model->cullProgress());
    l.model->cancelAICull();  // nothing runs: nothing happens

    // Without a runner the run ends at once and changes nothing.
    ModelHarness bare;
    AppModelEnvironment env = bare.environment();
    // The runner has to be missing before the model is built, so the model is made by hand here.
    // It is declared after `bare` and goes first, since it uses the harness's services.
    env.runAICull = nullptr;
    bare.useLibraryFolder();
    AppModel model(env);
    model.launch();
    model.catalog().addPhotos({TestCatalog::photo("a.dng")}, Uuid::random(), false);
    model.startAICull();
    // The task is set at once even here. The posted end of the run clears it when the executor
    // drains.
    EXPECT_TRUE(model.cullTask());
    bare.executor.drain();
    EXPECT_FALSE(model.cullTask());
    EXPECT_FALSE(model.cullProgress());
}

// The first part writes a preset file that the import table then reads, so the two parts must stay
// in this order.
TEST(AppModelHousekeeping, PresetFiles) {
    Library l(0);
    const fs::path root = l.h.library.path();
    std::vector<UserPreset> presets = {UserPreset::make("Dusk", uneditedLookRecipe()),
                                       UserPreset::make("Dawn", uneditedLookRecipe())};

    // Nothing to export, so not even a panel opens.
    l.model->exportPresets({});
    EXPECT_TRUE(l.h.panels->requests.empty());

    l.model->exportPresets(presets);
    EXPECT_EQ(l.h.panels->requests.back(),
              (FilePanelRequest{.kind = FilePanelRequest::Kind::save,
                                .allowedExtensions = {"quorvelpreset"},
                                .proposedName = "Quorvel Presets.quorvelpreset"}));
    l.h.panels->choose({root / "two.quorvelpreset"});
    // A successful export is silent. This file with two presets is used again below.
    EXPECT_FALSE(l.model->message());
    l.model->exportPresets(presets);
    l.h.panels->cancel();
    l.model->exportPresets(presets);
    // The folder is missing and is not created for the user; the system's own error text becomes
    // the message.
    l.h.panels->choose({root / "no such folder" / "x.quorvelpreset"});
    EXPECT_EQ(l.message(), std::error_code(ENOENT, std::generic_category()).message());
    EXPECT_FALSE(fs::exists(root / "no such folder"));

    // The capitals in the extension must not keep the file from being read.
    const fs::path one = writeFile(root / "one.JSON", PresetTransfer::exportData(std::vector<UserPreset>{presets[0]}));
    const fs::path bad = writeFile(root / "bad.json", "{\"not\": \"presets\"}");
    // 17 MiB of blanks, answered with the same sentence as a file with the wrong content.
    const fs::path huge = writeFile(root / "huge.json", std::string(17 * 1024 * 1024, ' '));
    const std::string notAPresetFile(PresetTransfer::TransferError::sentence(PresetTransfer::TransferError::Kind::notAPresetFile));
    struct Case {
        const char* label;
        std::vector<fs::path> files;  // empty: cancelled
        std::string message;          // "<none>": none
        std::size_t added;
    };
    // In the first row two presets and one preset make 3, and the bad file goes unmentioned
    // because others were added. When none was added, the message names the file and the reason.
    const std::vector<Case> cases = {
        {"two good files and a bad one", {root / "two.quorvelpreset", bad, one}, "Added 3 presets", 3},
        {"one preset", {one}, "Added 1 preset", 1},
        {"only a bad file", {bad}, "bad.json: " + notAPresetFile, 0},
        {"a file far too large", {huge}, "huge.json: " + notAPresetFile, 0},
        {"a file that is gone", {root / "gone.json"}, "gone.json: " + std::error_code(ENOENT, std::generic_category()).message(), 0},
        {"cancelled", {}, "<none>", 0},
    };
    // All rows share one library, so presets pile up from row to row and only the growth is
    // compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        l.model->setMessage(std::nullopt);
        const std::size_t before = l.model->presets().presets().size();
        l.model->importPresets();
        EXPECT_EQ(l.h.panels->requests.back(),
                  (FilePanelRequest{.multiple = true, .allowedExtensions = {"quorvelpreset", "json"}}));
        l.h.panels->choose(c.files);
        EXPECT_EQ(l.message(), c.message);
        EXPECT_EQ(l.model->presets().presets().size(), before + c.added);
    }
    // The first row stored Dusk, Dawn and, from the second good file, "Dusk 2". The row with one
    // preset then had to become "Dusk 3", and no later row added any.
    EXPECT_EQ(l.model->presets().presets().back().name, "Dusk 3");
}

}  // namespace quorvel::testing
