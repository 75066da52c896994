// AppModel's undo history, recipe edit transactions, culling commands and batch recipe
// operations, on a real catalog of photos in capture order with a recording thumbnail queue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"

namespace quorvel::testing {

namespace {

using Positions = std::vector<int>;

// A launched model whose photos the tests address by position, with helpers that turn positions
// into ids and back. It must not be copied or moved, because the signal handler set up in the
// constructor captures this object's address; a test that needs to control its lifetime holds it
// by pointer.
struct Library {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;  // in capture order, the visible order
    int recipeSignals = 0;
    // Declared last so that it is destroyed first, before the counter it raises and the harness
    // that holds the catalog.
    Connection recipeWatch;

    explicit Library(int count = 5) {
        ids = h.launchWithPhotos(count);
        model = h.model.get();
        // Counts the catalog's notices, not the photos in them: one write that changes two recipes
        // adds one.
        recipeWatch = model->catalog().recipesDidChange.connect([this](const std::unordered_set<Uuid>&) { ++recipeSignals; });
    }
    Catalog& catalog() const { return model->catalog(); }
    // Finds the photo through the catalog's index on each call, since removals can shift positions
    // in the list. The reference points into that list, so read from it before the next change. A
    // removed photo has no index entry and must not be asked for.
    const CatalogPhoto& photo(int i) const { return catalog().photos()[catalog().index().at(ids[std::size_t(i)])]; }
    // Returns a copy, so a recipe kept from before an edit still holds the old values afterwards.
    LookRecipe recipe(int i) const { return photo(i).recipe; }
    // Writes straight to the catalog, so it records no undo step and queues no thumbnail. It does
    // raise recipeSignals, which is why tests that count signals reset the counter after preparing
    // photos.
    void store(int i, const LookRecipe& recipe) { catalog().setRecipes({{ids[std::size_t(i)], recipe}}); }
    // Selects these photos, the first one active.
    void target(const Positions& positions) {
        // The list must not be empty, because its first entry becomes the active photo.
        PhotoIDSet selection;
        for (int p : positions) selection.insert(ids[std::size_t(p)]);
        model->setSelection(selection);
        model->setActiveID(ids[std::size_t(positions.front())]);
    }
    std::vector<Uuid> idsAt(const Positions& positions) const {
        std::vector<Uuid> out;
        for (int p : positions) out.push_back(ids[std::size_t(p)]);
        return out;
    }
    std::set<int> positionsOf(const std::vector<Uuid>& list) const {
        // Ids that belong to none of the library's photos are left out. A request for an unknown
        // photo therefore appears as an empty set, which the batch table relies on.
        std::set<int> out;
        for (const Uuid& id : list)
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == id) out.insert(int(i));
        return out;
    }
    // Gives -1 both when no photo is active and when the active id is not one of the library's.
    int active() const {
        if (!model->activeID()) return -1;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == *model->activeID()) return int(i);
        return -1;
    }
    // The thumbnail requests so far, as positions, then forgotten.
    std::vector<std::set<int>> takeRequests() {
        // Requests stay in the order they were made, while the order of ids within one is lost in
        // the set. Clearing the list means the next call returns just what came after this one.
        std::vector<std::set<int>> out;
        for (const auto& request : h.thumbnailRequests) out.push_back(positionsOf(request));
        h.thumbnailRequests.clear();
        return out;
    }
};

LookRecipe withExposure(double exposure) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.exposure = exposure;
    return recipe;
}

// The ids are random and belong to no photo, so such a step is good for measuring the stack but
// not for undoing. They are distinct, so the step's size equals the number asked for. Its identity
// is given by pushUndo, not here.
UndoChange ratingStep(std::size_t entries) {
    UndoChange::Ratings ratings;
    for (std::size_t i = 0; i < entries; ++i) ratings.emplace(Uuid::random(), 1);
    return UndoChange{.values = std::move(ratings)};
}

}  // namespace

// ---- Undo and redo -------------------------------------------------------------------------

TEST(AppModelUndo, CapsKeepTheNewestStepsWithinStepAndEntryLimits) {
    struct Case {
        const char* label;
        std::vector<std::size_t> pushes;  // entries per step
        std::vector<std::size_t> kept;    // entries of the steps left, oldest first
        UndoStepID oldestKept;            // 1 is the first push
    };
    // The rows bracket two limits, 100 steps and 20,000 entries in total. Three steps of 9,000
    // make 27,000, so the oldest goes and 18,000 stay. The last row begins at 20,010 and drops a
    // step of 10 to land on exactly 20,000, which is allowed. The newest step stays even when it
    // exceeds the entry limit by itself, as the 25,000 row shows.
    const std::vector<Case> cases = {
        {"101 one-photo steps", std::vector<std::size_t>(101, 1), std::vector<std::size_t>(100, 1), 2},
        {"three 9,000-entry steps", {9000, 9000, 9000}, {9000, 9000}, 2},
        {"one 25,000-entry step", {25000}, {25000}, 1},
        {"a large step after small ones", {10, 10, 19'990}, {10, 19'990}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l(1);
        std::vector<UndoStepID> pushed;
        for (std::size_t entries : c.pushes) pushed.push_back(l.model->pushUndo(ratingStep(entries)));
        std::vector<std::size_t> kept;
        for (const UndoChange& step : l.model->undoStack()) kept.push_back(step.size());
        EXPECT_EQ(kept, c.kept);
        // The table counts pushes from 1, hence the subtraction. Sizes alone could not tell which
        // of several equal steps was dropped, so the identities are compared too.
        EXPECT_EQ(l.model->undoStack().front().id, pushed[c.oldestKept - 1]);
        EXPECT_EQ(l.model->undoStack().back().id, pushed.back());
    }
}

TEST(AppModelUndo, ApplyRestoresEachKindAndRedoReappliesIt) {
    struct Case {
        const char* label;
        std::function<void(Library&)> command;  // on photos 0 and 1, photo 0 active
        // Renders the state a command touches as text, so that one comparison serves all kinds of
        // step.
        std::function<std::string(const CatalogPhoto&)> value;
        std::vector<std::set<int>> undoRequests;  // thumbnail requests of the undo
    };
    PhotoCullingScore score;
    score.sharpness = 120;
    // Just the recipe row expects a thumbnail request from its undo, since ratings, flags and
    // labels do not alter the picture.
    const std::vector<Case> cases = {
        {"ratings", [](Library& l) { l.model->setRating(4); },
         [](const CatalogPhoto& p) { return std::to_string(p.rating); }, {}},
        {"culling keeps ratings", [](Library& l) { l.model->setFlag(PhotoFlag::pick); },
         [](const CatalogPhoto& p) {
             // Joins the flag, whether a score is present and the rating, so one comparison shows
             // that the first two come back and the rating is left alone.
             return std::to_string(int(p.flag)) + (p.cullingScore ? " scored" : " unscored") + " r" +
                    std::to_string(p.rating);
         },
         {}},
        {"colour labels", [](Library& l) { l.model->setColorLabel(ColorLabel::green); },
         [](const CatalogPhoto& p) { return std::to_string(int(p.colorLabel)); }, {}},
        {"recipes", [](Library& l) { l.model->applyLookToPhotos(PhotoLook::hdr, l.idsAt({0, 1})); },
         [](const CatalogPhoto& p) { return p.recipe.encoded(); }, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        // Photo 1 starts rejected with a score and two stars, so a pick must bring both back.
        l.catalog().setCullingResults({{l.ids[1], PhotoCullingState{.flag = PhotoFlag::reject, .score = score}}});
        l.catalog().setRatings({{l.ids[1], 2}});
        // Photo 1 is rejected and would be hidden otherwise, so it has to be made visible before
        // it is targeted.
        l.model->gridState()->setShowRejected(true);
        l.target({0, 1});
        const std::string before0 = c.value(l.photo(0)), before1 = c.value(l.photo(1));
        c.command(l);
        const std::string after0 = c.value(l.photo(0)), after1 = c.value(l.photo(1));
        // Makes sure the command changed something. If it had done nothing, the comparison with
        // the old value after undo would pass without proving anything.
        ASSERT_NE(after1, before1);
        ASSERT_EQ(l.model->undoStack().size(), 1u);
        // Drops the requests made by the command itself, so the check after undo sees the undo's
        // own.
        l.takeRequests();

        l.model->undo();
        EXPECT_EQ(c.value(l.photo(0)), before0);
        EXPECT_EQ(c.value(l.photo(1)), before1);
        EXPECT_EQ(l.takeRequests(), c.undoRequests);
        // Holds in each row for its own reason: the ratings row brings the two stars back from 4,
        // and the other commands never touched them.
        EXPECT_EQ(l.photo(1).rating, 2);
        l.model->redo();
        EXPECT_EQ(c.value(l.photo(0)), after0);
        EXPECT_EQ(c.value(l.photo(1)), after1);
        EXPECT_TRUE(l.model->canUndo());
        EXPECT_FALSE(l.model->canRedo());
    }
}

TEST(AppModelUndo, StepsOfRemovedPhotosUndoToEmptyInverses) {
    Library l;
    l.target({0});
    l.model->setRating(3);
    // Removed through the catalog, which leaves the recorded step on the undo stack with an id
    // that no longer exists.
    l.catalog().removePhotos({l.ids[0]}, false);
    l.model->undo();
    ASSERT_EQ(l.model->redoStack().size(), 1u);
    // The inverse is built from photos still in the catalog. None is left, so the step moves to
    // the redo stack with no entries instead of being lost.
    EXPECT_EQ(l.model->redoStack().back().size(), 0u);
    // A new step empties the redo stack.
    l.target({1});
    l.model->setRating(1);
    EXPECT_TRUE(l.model->redoStack().empty());
    // With nothing to redo this call does nothing, so the rating set just above stays.
    l.model->redo();
    EXPECT_EQ(l.photo(1).rating, 1);
}

TEST(AppModelUndo, CanUndoNotifiesOnlyWhenTheStackBecomesEmptyOrNot) {
    Library l;
    int undoNotes = 0, redoNotes = 0;
    QObject::connect(l.model, &AppModel::canUndoChanged, [&] { ++undoNotes; });
    QObject::connect(l.model, &AppModel::canRedoChanged, [&] { ++redoNotes; });
    l.target({0});
    l.model->setRating(1);
    // The first step takes the stack from empty to filled. The next two steps keep it filled and
    // add no notice.
    EXPECT_EQ(undoNotes, 1);
    l.model->setRating(2);
    l.model->setRating(3);
    EXPECT_EQ(undoNotes, 1);
    l.model->undo();
    l.model->undo();
    // Two of three steps are undone and one remains, so nothing changes for undo, while the redo
    // stack has gone from empty to filled.
    EXPECT_EQ(undoNotes, 1);
    EXPECT_EQ(redoNotes, 1);
    l.model->undo();
    // The third undo empties the stack, which is the second change of canUndo.
    EXPECT_EQ(undoNotes, 2);
    EXPECT_FALSE(l.model->canUndo());
    l.model->setRating(5);  // empties the redo stack
    // The new step fills the undo stack again and empties a redo stack of three, so each signal
    // fires once more, giving 3 and 2.
    EXPECT_EQ(undoNotes, 3);
    EXPECT_EQ(redoNotes, 2);
}

TEST(AppModelUndo, UndoStepUndoesOnlyItsOwnStep) {
    Library l;
    l.target({0});
    l.model->beginRecipeEdit();
    l.model->setRecipe(withExposure(1));
    const auto aiStep = l.model->commitRecipeEdit();
    ASSERT_TRUE(aiStep);
    // Raised by hand to show that the next recorded step withdraws the offer.
    l.model->editState()->setLastAIUndoAvailable(true);
    l.model->setRating(4);  // a later step
    EXPECT_FALSE(l.model->editState()->lastAIUndoAvailable());
    // The step is no longer the newest, so it is refused. Undoing it from the middle would skip
    // the rating recorded after it.
    EXPECT_FALSE(l.model->undoStep(*aiStep));
    // The offer has been withdrawn, so this does nothing, and both the rating and the exposure
    // keep their values.
    l.model->revertLastAIEdit();
    EXPECT_EQ(l.photo(0).rating, 4);
    EXPECT_EQ(l.recipe(0).exposure, 1);

    l.model->undo();  // the rating
    // Once the rating is undone the edit is the newest step again, and the same identity is
    // accepted.
    EXPECT_TRUE(l.model->undoStep(*aiStep));
    EXPECT_EQ(l.recipe(0), uneditedLookRecipe());

    // A commit that records nothing gives no identity.
    l.model->beginRecipeEdit();
    EXPECT_FALSE(l.model->commitRecipeEdit());
}

TEST(AppModelUndo, RevertLastAIEditUndoesTheFreshAIStep) {
    Library l;
    l.target({0});
    // The offer belongs to the step an applied AI edit recorded, not to the flag alone.
    l.model->finishAILook({withExposure(2), "Brighter.", false}, l.ids[0]);
    ASSERT_TRUE(l.model->editState()->lastAIUndoAvailable());
    l.model->revertLastAIEdit();
    EXPECT_EQ(l.recipe(0), uneditedLookRecipe());
    EXPECT_FALSE(l.model->editState()->lastAIUndoAvailable());
    EXPECT_EQ(l.model->editState()->aiNote(), OptionalText("Reverted AI edit"));
}

// ---- Recipe edit transactions --------------------------------------------------------------

TEST(AppModelEdit, TransactionStateTable) {
    enum Event { begin, commit, setChanged, setStart, setSame };
    struct Case {
        const char* label;
        std::vector<Event> events;
        std::size_t steps;
        bool open;
        int thumbnailRequests;
        int recipeSignals;
    };
    // Thumbnails are requested at a commit and signals are sent at each write, so the two counts
    // part ways in an open edit. In the last row the exposure goes to 0.25 and back: two writes,
    // but start and end are equal, so there is neither a step nor a request.
    const std::vector<Case> cases = {
        {"closed: commit does nothing", {commit}, 0, false, 0, 0},
        {"closed: begin opens", {begin}, 0, true, 0, 0},
        {"closed: a real change is one step", {setChanged}, 1, false, 1, 1},
        {"closed: an equal recipe does nothing", {setSame}, 0, false, 0, 0},
        {"open: begin again stays open", {begin, begin}, 0, true, 0, 0},
        {"open: set writes without committing", {begin, setChanged}, 0, true, 0, 1},
        {"open: commit records the change", {begin, setChanged, commit}, 1, false, 1, 1},
        {"begin twice, commit twice", {begin, setChanged, begin, commit, commit}, 1, false, 1, 1},
        {"a drag back to its start", {begin, setChanged, setStart, commit}, 0, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        l.target({0});
        // In the editor the active photo is left out of the requests at commit, so a row that
        // expects one request is run from the library.
        l.model->setWorkspace(Workspace::library);
        double value = 0;
        for (Event event : c.events) {
            switch (event) {
            case begin: l.model->beginRecipeEdit(); break;
            case commit: l.model->commitRecipeEdit(); break;
            // The value grows with each event, so a second change within a row still differs from
            // the recipe already stored.
            case setChanged: l.model->setRecipe(withExposure(value += 0.25)); break;
            case setStart: l.model->setRecipe(uneditedLookRecipe()); break;
            case setSame: l.model->setRecipe(l.recipe(0)); break;
            }
        }
        EXPECT_EQ(l.model->undoStack().size(), c.steps);
        // The pending undo and the interacting flag both stand for an open edit and have to agree
        // after each row.
        EXPECT_EQ(l.model->pendingUndo().has_value(), c.open);
        EXPECT_EQ(l.model->editState()->interacting(), c.open);
        EXPECT_EQ(int(l.h.thumbnailRequests.size()), c.thumbnailRequests);
        EXPECT_EQ(l.recipeSignals, c.recipeSignals);
    }
}

TEST(AppModelEdit, AutoSyncDragWithThreeTargetsIsOneStep) {
    struct Case {
        Workspace workspace;
        std::set<int> enqueued;
    };
    // The two rows differ in the active photo alone: its thumbnail is requested in the library but
    // not while it is open in the editor.
    for (const Case& c : {Case{Workspace::edit, {1, 2}}, Case{Workspace::library, {0, 1, 2}}}) {
        SCOPED_TRACE(c.workspace == Workspace::edit ? "edit" : "library");
        Library l;
        // The two other photos get looks, a crop and an exposure of their own, so that anything
        // the sync copies beyond the edited setting would show.
        LookRecipe own1 = uneditedLookRecipe(), own2 = uneditedLookRecipe();
        own1.look = PhotoLook::mint;
        own1.crop = CropBox{.x = 0.1, .y = 0.1, .width = 0.5, .height = 0.5};
        own2.look = PhotoLook::noir;
        own2.exposure = -1;
        l.store(1, own1);
        l.store(2, own2);
        l.target({0, 1, 2});
        l.model->setAutoSync(true);
        l.model->setWorkspace(c.workspace);
        const LookRecipe start0 = l.recipe(0);
        l.takeRequests();

        l.model->beginRecipeEdit();
        // Imitates a drag of fifty small moves that ends at 50 × 0.02 = 1.0. The whole drag has to
        // become one step, with no thumbnail requested before the commit.
        for (int i = 1; i <= 50; ++i) l.model->setRecipe(withExposure(i * 0.02));
        EXPECT_TRUE(l.h.thumbnailRequests.empty());
        l.model->commitRecipeEdit();

        LookRecipe expected1 = own1, expected2 = own2;
        // The exposure alone is carried over, as a value and not as a difference: photo 2 goes
        // from -1 to 1.0, the same as photo 1.
        expected1.exposure = expected2.exposure = 1.0;
        EXPECT_EQ(l.recipe(0).exposure, 1.0);
        EXPECT_EQ(l.recipe(1), expected1);
        EXPECT_EQ(l.recipe(2), expected2);
        ASSERT_EQ(l.model->undoStack().size(), 1u);
        // One entry for each of the three photos, which is what lets a single undo restore them
        // all.
        EXPECT_EQ(l.model->undoStack().back().size(), 3u);
        EXPECT_EQ(l.takeRequests(), (std::vector<std::set<int>>{c.enqueued}));

        // Undo restores all three at once, whatever Auto Sync says now.
        l.model->setAutoSync(false);
        l.model->undo();
        EXPECT_EQ(l.recipe(0), start0);
        EXPECT_EQ(l.recipe(1), own1);
        EXPECT_EQ(l.recipe(2), own2);
        // Undo requests all three in both workspaces, including the active photo that a commit in
        // the editor leaves out.
        EXPECT_EQ(l.takeRequests(), (std::vector<std::set<int>>{{0, 1, 2}}));
    }
}

TEST(AppModelEdit, ChangedSyncGroups) {
    const LookRecipe base = uneditedLookRecipe();
    LookRecipe film = base, light = base, healed = base, both = base;
    film.look = PhotoLook::hdr;
    light.exposure = 0.7;
    // Heal spots belong to no sync group, so a recipe that differs in them alone gives an empty
    // set.
    healed.healSpots.push_back(HealSpot{});
    both.look = PhotoLook::hdr;
    both.exposure = 0.7;
    struct Case {
        const char* label;
        LookRecipe to;
        SyncGroupSet groups;
    };
    const std::vector<Case> cases = {
        {"equal recipes", base, {}},
        {"another film", film, {SyncGroup::film}},
        {"exposure", light, {SyncGroup::light}},
        {"heal spots only", healed, {}},
        {"film and exposure", both, {SyncGroup::film, SyncGroup::light}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(changedSyncGroups(base, c.to), c.groups);
    }
}

TEST(AppModelEdit, RefusedRecipeRecordsQueuesAndSignalsNothing) {
    Library l;
    l.target({0});
    // The catalog does not take a recipe with a value that is not a number. The model must then
    // act as if nothing had been set, and the edit that this single call opened must be closed
    // again.
    l.model->setRecipe(withExposure(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(l.model->undoStack().empty());
    EXPECT_TRUE(l.h.thumbnailRequests.empty());
    EXPECT_EQ(l.recipeSignals, 0);
    EXPECT_FALSE(l.model->editState()->interacting());

    // The batch path keeps only the photos the catalog took.
    l.model->updateRecipes(l.idsAt({0, 1}), [](const LookRecipe& r) {
        LookRecipe out = r;
        // An infinite value is refused as well. It is returned for both photos, so none is left to
        // record.
        out.exposure = std::numeric_limits<double>::infinity();
        return out;
    });
    EXPECT_TRUE(l.model->undoStack().empty());
    EXPECT_TRUE(l.h.thumbnailRequests.empty());
}

TEST(AppModelEdit, RecipeBindingFollowsTheActivePhotoAndHoldsTheModelWeakly) {
    // Held by pointer so that the model can be destroyed while the binding lives on.
    auto l = std::make_unique<Library>();
    const RecipeBinding binding = l->model->recipeBinding();
    l->model->setActiveID(std::nullopt);
    // With no active photo the binding reads as an unedited recipe, so a view bound to it always
    // has something to show.
    EXPECT_EQ(binding.get(), uneditedLookRecipe());
    binding.set(withExposure(1));  // no active photo: nothing
    EXPECT_TRUE(l->model->undoStack().empty());
    l->target({2});
    // The binding was made before photo 2 became active, so it has to look up the active photo at
    // each call instead of remembering one.
    binding.set(withExposure(1));
    EXPECT_EQ(l->recipe(2).exposure, 1);
    EXPECT_EQ(binding.get().exposure, 1);
    l.reset();
    // After the model has gone, reading gives the unedited recipe and writing does nothing. The
    // last call has no check of its own; it has to return without touching the destroyed model.
    EXPECT_EQ(binding.get(), uneditedLookRecipe());
    binding.set(withExposure(2));
}

// ---- Culling commands ----------------------------------------------------------------------

TEST(AppModelCulling, CommandsChangeOnlyDifferingPhotos) {
    struct Case {
        const char* label;
        std::function<void(Library&)> prepare;  // before photos 0, 1, 2 are targeted
        std::function<void(Library&)> command;
        std::function<int(const CatalogPhoto&)> value;
        std::vector<int> after;    // the value of photos 0, 1, 2
        std::size_t stepSize;      // 0: no step
    };
    const auto rating = [](const CatalogPhoto& p) { return p.rating; };
    const auto flag = [](const CatalogPhoto& p) { return int(p.flag); };
    const auto label = [](const CatalogPhoto& p) { return int(p.colorLabel); };
    // A step holds just the photos whose value differs. With one photo at 3 already, rating 3
    // records two entries. Ratings are held between 0 and 5, so 7 becomes 5 and -1 becomes 0, and
    // in that row only the photo with four stars changes.
    const std::vector<Case> cases = {
        {"rating 3 with one at 3", [](Library& l) { l.catalog().setRatings({{l.ids[1], 3}}); },
         [](Library& l) { l.model->setRating(3); }, rating, {3, 3, 3}, 2},
        {"rating 7 clamps to 5", {}, [](Library& l) { l.model->setRating(7); }, rating, {5, 5, 5}, 3},
        {"rating -1 clears", [](Library& l) { l.catalog().setRating({l.ids[0]}, 4); },
         [](Library& l) { l.model->setRating(-1); }, rating, {0, 0, 0}, 1},
        {"pick on picks", [](Library& l) { l.catalog().setFlag({l.ids[0], l.ids[1], l.ids[2]}, PhotoFlag::pick); },
         [](Library& l) { l.model->setFlag(PhotoFlag::pick); }, flag, {1, 1, 1}, 0},
        {"label none clears labels",
         [](Library& l) {
             l.catalog().setColorLabel({l.ids[0]}, ColorLabel::red);
             l.catalog().setColorLabel({l.ids[2]}, ColorLabel::blue);
         },
         [](Library& l) { l.model->setColorLabel(ColorLabel::none); }, label, {0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        // An earlier step with a redo, which a command that changes nothing keeps.
        l.target({4});
        // Two ratings and one undo on a photo outside the targets leave one step on each stack.
        l.model->setRating(1);
        l.model->setRating(2);
        l.model->undo();
        // The preparations write to the catalog directly and so do not disturb the two stacks.
        if (c.prepare) c.prepare(l);
        l.target({0, 1, 2});
        const std::vector<int> before = {c.value(l.photo(0)), c.value(l.photo(1)), c.value(l.photo(2))};
        c.command(l);
        EXPECT_EQ((std::vector<int>{c.value(l.photo(0)), c.value(l.photo(1)), c.value(l.photo(2))}), c.after);
        // Culling changes no pixels, so none of the commands may ask for a thumbnail.
        EXPECT_TRUE(l.h.thumbnailRequests.empty());
        if (c.stepSize == 0) {
            // A command that changes nothing must not cost the user the redo, so both stacks are
            // as they were.
            EXPECT_EQ(l.model->undoStack().size(), 1u);
            EXPECT_EQ(l.model->redoStack().size(), 1u);
            continue;
        }
        ASSERT_EQ(l.model->undoStack().size(), 2u);
        EXPECT_EQ(l.model->undoStack().back().size(), c.stepSize);
        EXPECT_TRUE(l.model->redoStack().empty());
        // The photos may have started from different values, and each has to return to its own.
        l.model->undo();
        EXPECT_EQ((std::vector<int>{c.value(l.photo(0)), c.value(l.photo(1)), c.value(l.photo(2))}), before);
    }
}

TEST(AppModelCulling, RejectMovesOnInTheEditor) {
    struct Case {
        const char* label;
        Workspace workspace;
        bool showRejected;
        bool sourceRejected;
        int active;
        int expectedActive;
    };
    // With rejects hidden the photo leaves the list: of 0, 1, 2, 3, 4 photo 3 takes the place of
    // photo 2, and after the last one the new last, 3, is chosen. With rejects shown the list
    // stays whole, so the move is one step forward, and at the end there is nowhere to go.
    const std::vector<Case> cases = {
        {"third of five, rejects hidden", Workspace::edit, false, false, 2, 3},
        {"the last, rejects hidden", Workspace::edit, false, false, 4, 3},
        {"rejects shown: by one", Workspace::edit, true, false, 2, 3},
        {"the last, rejects shown: stays", Workspace::edit, true, false, 4, 4},
        {"source rejected: no move", Workspace::edit, true, true, 2, 2},
        {"library, rejects shown: no move", Workspace::library, true, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        l.model->gridState()->setShowRejected(c.showRejected);
        if (c.sourceRejected) {
            // The source lists rejects alone, so all photos are flagged first; otherwise the list
            // would be empty and the test would have no photo to stand on.
            l.catalog().setFlag({l.ids.begin(), l.ids.end()}, PhotoFlag::reject);
            l.model->setSource(LibrarySource::rejected());
        }
        l.model->setWorkspace(c.workspace);
        // Set after the source and the workspace, so the starting photo is known whatever those
        // setters did to the selection.
        l.target({c.active});
        // A tool is opened so that its closing can be seen. It works on the photo being left and
        // must not carry over to the next one.
        l.model->editState()->setCanvasTool(ActiveEditCanvasTool::crop);
        l.model->setFlag(PhotoFlag::reject);
        EXPECT_EQ(l.photo(c.active).flag, PhotoFlag::reject);
        EXPECT_EQ(l.active(), c.expectedActive);
        if (c.expectedActive != c.active) {
            // Moving on also reduces the selection to the new photo, so the next command does not
            // hit the one just rejected.
            EXPECT_EQ(l.model->selection(), PhotoIDSet{l.ids[std::size_t(c.expectedActive)]});
            EXPECT_EQ(l.model->editState()->canvasTool(), ActiveEditCanvasTool::none);
        }
    }

    // An already rejected photo still moves on; a list left empty leaves no active photo.
    Library l(2);
    l.model->gridState()->setShowRejected(true);
    l.model->setWorkspace(Workspace::edit);
    l.catalog().setFlag({l.ids[0]}, PhotoFlag::reject);
    l.target({0});
    l.model->setFlag(PhotoFlag::reject);
    // The flag was already set, so no step is recorded, yet the move still happens.
    EXPECT_TRUE(l.model->undoStack().empty());
    EXPECT_EQ(l.active(), 1);
    l.model->gridState()->setShowRejected(false);
    // Photo 0 is hidden by now and photo 1 is the last one visible. Rejecting it empties the list.
    l.model->setFlag(PhotoFlag::reject);
    EXPECT_EQ(l.model->visibleCount(), 0);
    EXPECT_EQ(l.active(), -1);
}

TEST(AppModelCulling, UndoOfRejectRestoresFlagAndScoreButNotRating) {
    Library l;
    PhotoCullingScore score;
    score.eyesOpen = 0.9;
    l.catalog().setCullingResults({{l.ids[0], PhotoCullingState{.flag = PhotoFlag::pick, .score = score}}});
    l.target({0});
    l.model->setFlag(PhotoFlag::reject);
    // Wipes the score after the reject, so the undo can get it back only from the recorded step.
    l.catalog().setCullingResults({{l.ids[0], PhotoCullingState{.flag = PhotoFlag::reject}}});
    // A rating given after the reject is not part of that step and has to survive its undo.
    l.catalog().setRatings({{l.ids[0], 4}});
    l.model->undo();
    EXPECT_EQ(l.photo(0).flag, PhotoFlag::pick);
    EXPECT_EQ(l.photo(0).cullingScore, std::optional<PhotoCullingScore>(score));
    EXPECT_EQ(l.photo(0).rating, 4);
}

// ---- Batch recipe operations ---------------------------------------------------------------

TEST(AppModelBatch, OperationsTable) {
    LookRecipe filmed = uneditedLookRecipe();
    filmed.look = PhotoLook::hdr;
    filmed.strength = 0.9;
    LookRecipe cropped = withExposure(0.4);
    cropped.crop = CropBox{.x = 0.2, .y = 0.2, .width = 0.5, .height = 0.5};
    LookRecipe flashy = withExposure(1.5);
    flashy.flash = FlashMode::gel;
    flashy.gel = FlashGel::teal;
    // This is what a reset leaves of the flash photo above: the exposure of 1.5 goes, while flash
    // and gel stay.
    LookRecipe flashOnly = uneditedLookRecipe();
    flashOnly.flash = FlashMode::gel;
    flashOnly.gel = FlashGel::teal;
    // The film group carries the look and its strength, so pasting it leaves the crop and the
    // exposure of 0.4 as they were.
    LookRecipe croppedFilmed = cropped;
    croppedFilmed.look = PhotoLook::hdr;
    croppedFilmed.strength = 0.9;

    struct Case {
        const char* label;
        std::vector<LookRecipe> start;  // photos 0, 1, 2
        std::function<void(AppModel&, const std::vector<Uuid>&)> operation;  // on photos 0, 1, 2
        std::vector<LookRecipe> after;
        int writes;
        std::size_t stepSize;  // 0: no step recorded
        std::vector<std::set<int>> enqueued;
    };
    const LookRecipe u = uneditedLookRecipe();
    // Paste and reset skip photos that already match: in the second and third rows photo 1 is left
    // out, which gives one write, a step of two and a request for 0 and 2. Applying recipes
    // records and requests even without a difference, so current recipes give no write but a step
    // of three.
    const std::vector<Case> cases = {
        {"paste onto matching photos", {filmed, filmed, filmed},
         [&](AppModel& m, const auto& ids) { m.pasteSettings({filmed, {SyncGroup::film}}, ids); },
         {filmed, filmed, filmed}, 0, 0, {}},
        {"paste film only keeps crop", {cropped, filmed, u},
         [&](AppModel& m, const auto& ids) { m.pasteSettings({filmed, {SyncGroup::film}}, ids); },
         {croppedFilmed, filmed, filmed}, 1, 2, {{0, 2}}},
        {"reset keeps flash and gel", {flashy, flashOnly, cropped},
         [](AppModel& m, const auto& ids) { m.resetRecipes(ids); }, {flashOnly, flashOnly, u}, 1, 2, {{0, 2}}},
        {"an empty list", {cropped, u, u}, [](AppModel& m, const auto&) { m.resetRecipes({}); },
         {cropped, u, u}, 0, 0, {}},
        {"apply recipes that are current", {cropped, u, filmed},
         [&](AppModel& m, const auto& ids) { m.applyRecipes({{ids[0], cropped}, {ids[1], u}, {ids[2], filmed}}); },
         {cropped, u, filmed}, 0, 3, {{0, 1, 2}}},
        {"apply recipes to a removed photo", {u, u, u},
         [&](AppModel& m, const auto&) { m.applyRecipes({{Uuid::random(), u}}); }, {u, u, u}, 0, 0, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library l;
        for (int i = 0; i < 3; ++i) l.store(i, c.start[std::size_t(i)]);
        // An earlier step with a redo, which an operation that changes nothing keeps.
        l.target({4});
        l.model->setRating(1);
        l.model->setRating(2);
        l.model->undo();
        // Storing the starting recipes raised the counter, so it begins again here.
        l.recipeSignals = 0;
        l.takeRequests();

        c.operation(*l.model, l.idsAt({0, 1, 2}));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(l.recipe(i), c.after[std::size_t(i)]) << "photo " << i;
        EXPECT_EQ(l.recipeSignals, c.writes);
        EXPECT_EQ(l.takeRequests(), c.enqueued);
        // A step without entries is still a recorded step for the rows that apply recipes, and
        // they are told apart by the start of their label. Renaming such a label changes what the
        // test expects.
        const bool recorded = c.stepSize > 0 || std::string(c.label).starts_with("apply recipes");
        if (!recorded) {
            EXPECT_EQ(l.model->undoStack().size(), 1u);
            EXPECT_EQ(l.model->redoStack().size(), 1u);
            continue;
        }
        ASSERT_EQ(l.model->undoStack().size(), 2u);
        EXPECT_EQ(l.model->undoStack().back().size(), c.stepSize);
        EXPECT_TRUE(l.model->redoStack().empty());
        // Undo has to give each photo its own starting recipe, including those the operation
        // skipped.
        l.model->undo();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(l.recipe(i), c.start[std::size_t(i)]) << "undone photo " << i;
    }
}

TEST(AppModelBatch, ApplyLookSetsTheDefaultStrength) {
    struct Case {
        PhotoLook look;
        double strength;
    };
    // Each look brings its own starting strength, which replaces the one in the recipe.
    for (const Case& c : {Case{PhotoLook::hdr, 0.5}, Case{PhotoLook::natural, 0.6}, Case{PhotoLook::auto_, 0.6},
                          Case{PhotoLook::billboard, 0.6}, Case{PhotoLook::cinema, 0.6}, Case{PhotoLook::mint, 0.8}}) {
        SCOPED_TRACE(int(c.look));
        Library l(2);
        // Photo 0 gets an exposure of its own, to show that a look changes just the film settings
        // and keeps the rest.
        l.store(0, withExposure(0.3));
        l.model->applyLook(c.look, l.idsAt({0, 1}));
        EXPECT_EQ(l.recipe(0).look, c.look);
        EXPECT_DOUBLE_EQ(l.recipe(0).strength, c.strength);
        EXPECT_EQ(l.recipe(0).exposure, 0.3);
        EXPECT_DOUBLE_EQ(l.recipe(1).strength, c.strength);
    }

    // Without ids the active photo goes through setRecipe; with an empty list nothing happens.
    Library l(2);
    l.model->setActiveID(std::nullopt);
    l.model->applyLook(PhotoLook::hdr);
    l.target({1});
    // An empty list means no photos. It must not be taken for a missing list, which stands for the
    // active photo.
    l.model->applyLook(PhotoLook::hdr, std::vector<Uuid>{});
    EXPECT_TRUE(l.model->undoStack().empty());
    l.model->applyLook(PhotoLook::hdr);
    EXPECT_EQ(l.recipe(1).look, PhotoLook::hdr);
    EXPECT_EQ(l.recipe(0).look, uneditedLookRecipe().look);
    EXPECT_EQ(l.model->undoStack().size(), 1u);
}

TEST(AppModelBatch, CopyPasteAndSyncSettings) {
    Library l;
    l.target({0});
    l.model->setRecipe(withExposure(0.8));
    l.model->copySettings({SyncGroup::light});
    ASSERT_TRUE(l.model->clipboard());
    EXPECT_TRUE(l.model->message() && l.model->message()->starts_with("Copied "));
    l.model->setRecipe(withExposure(-0.5));  // the clipboard keeps its copy
    // The active photo is at -0.5 by now, so 0.8 on the targets shows that the values come from
    // the clipboard.
    l.model->pasteSettings(*l.model->clipboard(), l.idsAt({1, 2}));
    EXPECT_EQ(l.recipe(1).exposure, 0.8);
    EXPECT_EQ(l.recipe(2).exposure, 0.8);

    // Sync with only the active photo selected changes nothing; with more it syncs the others.
    const std::size_t steps = l.model->undoStack().size();
    l.model->syncSettings({SyncGroup::light});
    EXPECT_EQ(l.model->undoStack().size(), steps);
    // Photo 0 is active and gives its current -0.5 to photo 3, not the 0.8 still on the clipboard.
    // The change is recorded as one more step.
    l.target({0, 3});
    l.model->syncSettings({SyncGroup::light});
    EXPECT_EQ(l.recipe(3).exposure, -0.5);
    EXPECT_EQ(l.model->undoStack().size(), steps + 1);
}

}  // namespace quorvel::testing
