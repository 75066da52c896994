// The Films section over the real model on a fixture library, on a ManualExecutor: what it
// shows for a photo's look (one table), what its tile, Strength and Reset actions store with
// their undo steps, and the stills loader driven by a scripted look-preview function as one
// table of timelines (batches, photo switches, an empty result, an edit, destruction).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/panels/FilmsSectionLogic.hpp"
#include "views/panels/LookStillsLoader.hpp"
#include "views/panels/SectionRig.hpp"

namespace quorvel::testing {
namespace {

// Checks what the Films section shows and stores for a photo, and how its stills loader copes with
// results that arrive late. The rig puts three photos in a real model and selects the first;
// posted work runs when a test drains the executor. The section tests write a recipe, drain, then
// read tiles and slider values back. The loader test plugs in a scripted preview function whose
// calls block on pool threads until the test thread commands them, so an order of batches, photo
// switches and destruction can be replayed step by step.
struct FilmsRig : SectionRig {
    FilmsSectionLogic films;

    FilmsRig() : SectionRig({.library = {.photos = 3}, .manualExecutor = true}) {
        model->select(id(0));
        bind({&films});
    }
    void setRecipe(const std::function<void(LookRecipe&)>& change, int index = 0) {
        LookRecipe r = recipe(index);
        change(r);
        model->catalog().setRecipes({{id(index), r}});
        executor.drain();
    }
    // Runs the executor until `done` holds (the pool posts back from its threads).
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        // Each round drains before it asks, so done sees the posted work and is asked at least
        // once.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            executor.drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets stragglers post back; before asserting that nothing happened.
    void quiet() { settle([] { return false; }, std::chrono::milliseconds(30)); }
};

QVariant tileField(FilmsSectionLogic& films, int row, const char* role) {
    return films.tiles().rows().at(row).value(QString::fromLatin1(role));
}

// ---- What the section shows -----------------------------------------------------------------

TEST(FilmsSection, ShowsTilesSliderAndModifiedForThePhotosLook) {
    struct Case {
        const char* label;
        PhotoLook look;
        double strength;
        int tiles;
        const char* lastTile;
        const char* currentTile;  // "" for none
        bool slider;
        double sliderValue;
        double reset;
        bool modified;
    };
    // Auto has no tile of its own, so no tile is current although the section counts as modified.
    // Natural hides the slider, yet strength() still gives 60. Hdr at 0.5 sits exactly on its
    // reset value of 50 and is modified all the same, because the look counts too.
    const std::vector<Case> cases = {
        {"natural", PhotoLook::natural, 0.6, 24, "corvane", "natural", false, 60, 60, false},
        {"auto", PhotoLook::auto_, 0.6, 24, "corvane", "", true, 60, 60, true},
        {"hdr at 0.5", PhotoLook::hdr, 0.5, 24, "corvane", "hdr", true, 50, 50, true},
        {"a legacy look gets a 25th tile, last", PhotoLook::gallery, 0.35, 25, "gallery", "gallery", true, 35, 60,
         true},
    };
    FilmsRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.setRecipe([&](LookRecipe& r) {
            r.look = c.look;
            r.strength = c.strength;
        });
        FilmsSectionLogic& films = rig.films;
        // A wrong count ends the test here, before tileField asks for a last row that may not
        // exist.
        ASSERT_EQ(films.tiles().rowCount(), c.tiles);
        EXPECT_EQ(tileField(films, 0, "look").toString(), QStringLiteral("natural"));
        EXPECT_EQ(tileField(films, 0, "name").toString(), QStringLiteral("Natural"));
        EXPECT_EQ(tileField(films, c.tiles - 1, "look").toString(), QString::fromLatin1(c.lastTile));
        EXPECT_EQ(films.currentTile(), QString::fromLatin1(c.currentTile));
        int current = 0;
        for (int row = 0; row < c.tiles; ++row) {
            current += tileField(films, row, "current").toBool();
            EXPECT_NE(tileField(films, row, "look").toString(), QStringLiteral("auto"));
        }
        // An empty string starts with its terminator, which counts as 0. The sum also catches two
        // tiles marked at once, which currentTile() could not show.
        EXPECT_EQ(current, *c.currentTile ? 1 : 0);
        EXPECT_EQ(films.showsStrength(), c.slider);
        EXPECT_DOUBLE_EQ(films.strength(), c.sliderValue);
        EXPECT_DOUBLE_EQ(films.strengthReset(), c.reset);
        EXPECT_EQ(films.modified(), c.modified);
    }
    // Tooltips are the looks' taglines, from our own table.
    const auto& rows = rig.films.tiles().rows();
    for (const QVariantMap& row : rows) {
        const auto look = photoLookFromRaw(row.value(QStringLiteral("look")).toString().toStdString());
        ASSERT_TRUE(look);
        EXPECT_EQ(row.value(QStringLiteral("tagline")).toString().toStdString(), tagline(*look));
    }
}

TEST(FilmsSection, TheGridFitsColumnsOfAtLeast76Points) {
    struct Case {
        double width;
        int columns;
        double cell;
    };
    // The numbers fit a cell of 76 plus 6 and a width with 6 added: (252 + 6) / 82 gives 3 columns
    // of 258 / 3 = 86. At 239 the sum is 245, just short of three cells, so two columns share it
    // and 122.5 is rounded down to 122. A width of 70 still gets one column, of 76, and a width of
    // 0 gives 82.
    for (const Case& c : {Case{252, 3, 86}, Case{239, 2, 122}, Case{70, 1, 76}, Case{0, 1, 82}, Case{500, 6, 84}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(FilmsSectionLogic::gridColumns(c.width), c.columns);
        EXPECT_DOUBLE_EQ(FilmsSectionLogic::gridCellWidth(c.width), c.cell);
    }
}

// ---- Actions --------------------------------------------------------------------------------

TEST(FilmsSection, TilesStrengthAndResetWriteTheRecipeAsOneUndoStepEach) {
    FilmsRig rig;
    rig.setRecipe([](LookRecipe& r) {
        r.look = PhotoLook::natural;
        r.strength = 0.6;
        r.exposure = 0.4;
    });
    rig.baseSteps = rig.model->undoStack().size();

    // Choosing a tile also sets that look's default strength, 0.6 to 0.5 here, and both land in a
    // single step.
    rig.films.choose(QStringLiteral("hdr"));
    EXPECT_EQ(rig.recipe().look, PhotoLook::hdr);
    EXPECT_EQ(rig.recipe().strength, 0.5);
    EXPECT_EQ(rig.steps(), 1u);

    // The Strength slider, typed as a user types it: "73" stores 0.73.
    EditSliderLogic slider;
    slider.setLower(0);
    slider.setUpper(100);
    slider.setFormatName(QStringLiteral("percent"));
    slider.setTracksUndo(true);
    slider.setModel(rig.model.get());
    // The start value goes in before write is connected, so filling the slider cannot reach
    // writeStrength. Both work in percent; the recipe holds the fraction.
    slider.updateValue(rig.films.strength());
    QObject::connect(&slider, &EditSliderLogic::write, [&](double v) { rig.films.writeStrength(v); });
    slider.beginTyping();
    slider.setDraftText(QStringLiteral("73"));
    slider.commitTypedValue();
    EXPECT_DOUBLE_EQ(rig.recipe().strength, 0.73);
    EXPECT_EQ(rig.steps(), 2u);

    // The current tile again: back to its default strength.
    rig.films.choose(QStringLiteral("hdr"));
    // Choosing the tile that is already current is still a change when the strength differs, 0.73
    // to 0.5, so it makes a step.
    EXPECT_EQ(rig.recipe().strength, 0.5);
    EXPECT_EQ(rig.steps(), 3u);

    rig.films.reset();
    LookRecipe expected = rig.recipe();
    EXPECT_EQ(expected.look, PhotoLook::natural);
    EXPECT_EQ(expected.strength, 0.6);
    EXPECT_EQ(expected.exposure, 0.4) << "the rest of the recipe stays";
    EXPECT_EQ(rig.steps(), 4u);

    rig.model->undo();
    EXPECT_EQ(rig.recipe().look, PhotoLook::hdr);
    EXPECT_EQ(rig.recipe().strength, 0.5);

    // Without a photo nothing is written.
    rig.model->setActiveID(std::nullopt);
    rig.executor.drain();
    const LookRecipe before = rig.recipe();
    rig.films.choose(QStringLiteral("neon"));
    rig.films.writeStrength(20);
    rig.films.reset();
    EXPECT_EQ(rig.recipe(), before);
    EXPECT_FALSE(rig.films.canAutoChoose());
}

// ---- The stills loader ----------------------------------------------------------------------

// The render service's look previews, scripted: each call waits for the test to hand over a
// batch or to end it. A batch's bitmaps carry the photo (width: 1 + fixture index) and the
// call (height: 1 + call index), so a test can tell whose still is shown.
class ScriptedLooks {
public:
    explicit ScriptedLooks(const FilmsRig& rig) : state_(std::make_shared<State>()) {
        for (int i = 0; i < 3; ++i) state_->photos.push_back(rig.id(i));
    }

    // The function holds the state by shared pointer and not this object, so a call still blocked
    // on a pool thread keeps its mutex and queue alive after the script is gone.
    LookStillsLoader::LookPreviewsFunction function() {
        return [state = state_](const CatalogPhoto& photo, const LookRecipe&, std::span<const PhotoLook> looks,
                                const RenderService::BatchReceiver& receiver, std::stop_token stop) {
            return state->run(photo, looks, receiver, stop);
        };
    }
    std::size_t calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.size();
    }
    // The stored token shares its state with the source that issued it, so a stop requested after
    // the call began is seen. The call must have started, or at() throws.
    bool stopped(std::size_t call) const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.at(call).stop.stop_requested();
    }
    // The call hands over its next four looks and returns to waiting; true once handed.
    bool batch(std::size_t call) { return command(call, Command::batch); }
    // The call returns every look (or, `empty`, nothing).
    bool finish(std::size_t call, bool empty = false) { return command(call, empty ? Command::empty : Command::all); }
    // Ends every call still waiting with an empty result.
    void releaseAll() {
        std::lock_guard lock(state_->mutex);
        for (auto& call : state_->calls) call.commands.push_back(Command::empty);
        state_->changed.notify_all();
    }
    bool allReturned() const {
        std::lock_guard lock(state_->mutex);
        return state_->returned == state_->calls.size();
    }
    // A failed ASSERT leaves a test early; without this, calls still waiting would block their
    // pool threads for good.
    ~ScriptedLooks() { releaseAll(); }

private:
    enum class Command { batch, all, empty };
    struct Call {
        std::stop_token stop;
        std::deque<Command> commands;
        int handed = 0;  // commands done
    };
    // One mutex guards the calls and the returned count, and one condition variable serves both
    // directions: commands to the calls and progress back to the test. Hence notify_all, since a
    // single wake-up could go to a waiter whose condition is still false.
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::deque<Call> calls;
        std::vector<Uuid> photos;
        std::size_t returned = 0;

        RenderService::LookPreviews run(const CatalogPhoto& photo, std::span<const PhotoLook> looks,
                                        const RenderService::BatchReceiver& receiver, std::stop_token stop) {
            std::unique_lock lock(mutex);
            const std::size_t index = calls.size();
            calls.push_back(Call{stop});
            changed.notify_all();
            int marker = 0;
            while (photos.at(std::size_t(marker)) != photo.id) ++marker;
            // The second photo in the third call gives 2 by 3 pixels, which is 24 bytes of 255.
            auto still = [&] {
                Bitmap b;
                b.width = 1 + marker;
                b.height = 1 + static_cast<int>(index);
                b.rgba.assign(std::size_t(b.width * b.height * 4), 255);
                return b;
            };
            // Kept across commands, so the first batch covers looks 0 to 3 and the second 4 to 7.
            // Once the looks run out, a batch is handed over empty.
            std::size_t next = 0;
            while (true) {
                // The wait does not watch the stop token: a cancelled call stays until it gets a
                // command, which lets the test make it deliver stale stills after a photo switch.
                changed.wait(lock, [&] { return !calls[index].commands.empty(); });
                const Command command = calls[index].commands.front();
                calls[index].commands.pop_front();
                if (command == Command::batch) {
                    RenderService::LookPreviews batch;
                    for (int i = 0; i < 4 && next < looks.size(); ++i) batch[looks[next++]] = still();
                    // Handed over on this thread, as the render service does.
                    lock.unlock();
                    // The receiver is the loader's code. Holding the lock here would stall the
                    // test thread and other calls, and would deadlock if the receiver came back to
                    // the script.
                    receiver(batch);
                    lock.lock();
                    // Counted after the receiver returns, since command() takes this count as
                    // proof that the batch was delivered.
                    ++calls[index].handed;
                    changed.notify_all();
                    continue;
                }
                ++calls[index].handed;
                ++returned;
                changed.notify_all();
                RenderService::LookPreviews result;
                // The full result repeats looks already sent in batches, so two batches and a
                // finish must leave 24 stills, not 32.
                if (command == Command::all)
                    for (PhotoLook look : looks) result[look] = still();
                return result;
            }
        }
    };
    // Sends one command and blocks until the call has carried it out. The first wait covers a call
    // that has not yet registered itself from its own thread.
    bool command(std::size_t call, Command command) {
        std::unique_lock lock(state_->mutex);
        if (!state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->calls.size() > call; }))
            return false;
        // The target holds while commands go one at a time: with another still queued, handed
        // would reach it too soon.
        const int target = state_->calls[call].handed + 1;
        state_->calls[call].commands.push_back(command);
        state_->changed.notify_all();
        // A call that has ended takes no more commands, so this gives false after ten seconds and
        // the test fails instead of hanging.
        return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return state_->calls[call].handed >= target; });
    }
    std::shared_ptr<State> state_;
};

enum class Op { show, batch, finish, finishEmpty, exposure, destroy };
struct Step {
    Op op;
    int arg = 0;  // the photo shown, or the call
};

TEST(FilmsSection, StillsLoaderTimelines) {
    struct Case {
        const char* label;
        std::vector<Step> steps;
        int stills;
        // Every still shown is of this photo from this call (-1: no stills to check).
        int photo;
        int call;
        int runs;
    };
    // Calls are numbered in order of the runs, so A to B to A makes calls 0, 1 and 2. Stills from
    // calls 0 and 2 are both one pixel wide; their height, 1 against 3, shows whether a stale run
    // got through.
    const std::vector<Case> cases = {
        {"batches of four, then the whole result",
         {{Op::show, 0}, {Op::batch, 0}, {Op::batch, 0}, {Op::finish, 0}}, 24, 0, 0, 1},
        {"batches fill four at a time", {{Op::show, 0}, {Op::batch, 0}, {Op::batch, 0}}, 8, 0, 0, 1},
        {"a switch of photo mid-run: the first photo's late stills never show",
         {{Op::show, 0}, {Op::batch, 0}, {Op::show, 1}, {Op::batch, 0}, {Op::batch, 1}, {Op::finish, 0}},
         4, 1, 1, 2},
        {"the same, refilled by the second photo's result",
         {{Op::show, 0}, {Op::batch, 0}, {Op::show, 1}, {Op::finish, 0}, {Op::finish, 1}}, 24, 1, 1, 2},
        {"A to B to A: generations, not the id alone, decide",
         {{Op::show, 0}, {Op::show, 1}, {Op::show, 0}, {Op::batch, 0}, {Op::finish, 0}, {Op::batch, 2}},
         4, 0, 2, 3},
        {"an empty result keeps what the batches brought",
         {{Op::show, 0}, {Op::batch, 0}, {Op::finishEmpty, 0}}, 4, 0, 0, 1},
        {"an original that cannot be read: plain boxes", {{Op::show, 0}, {Op::finishEmpty, 0}}, 0, -1, 0, 1},
        {"an exposure edit starts no run and keeps the stills",
         {{Op::show, 0}, {Op::batch, 0}, {Op::exposure}, {Op::finish, 0}}, 24, 0, 0, 1},
        {"destroyed mid-run: late callbacks touch nothing",
         {{Op::show, 0}, {Op::batch, 0}, {Op::destroy}, {Op::batch, 0}, {Op::finish, 0}}, 0, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FilmsRig rig;
        // The rig starts with a photo selected. Left so, attaching the loader could start a run of
        // its own and shift the call numbers used in the table.
        rig.model->setActiveID(std::nullopt);
        rig.executor.drain();
        ScriptedLooks script(rig);
        auto loader = std::make_unique<LookStillsLoader>();
        loader->setLookPreviews(script.function());
        loader->setModel(rig.model.get());
        loader->setActivePhoto(rig.photo.get());
        int runs = 0;
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::show:
                rig.model->select(rig.id(step.arg));
                rig.executor.drain();
                ++runs;
                // The new call is still waiting for its first command, so any still counted here
                // would be left over from the photo before.
                EXPECT_EQ(loader->stillCount(), 0) << "every run starts empty";
                break;
            case Op::batch: ASSERT_TRUE(script.batch(std::size_t(step.arg))); break;
            case Op::finish:
            case Op::finishEmpty:
                ASSERT_TRUE(script.finish(std::size_t(step.arg), step.op == Op::finishEmpty));
                break;
            case Op::exposure: {
                LookRecipe r = rig.model->recipeBinding().get();
                r.exposure = 1;
                rig.model->setRecipe(r);
                break;
            }
            case Op::destroy:
                loader.reset();
                // The batch step before has shown that a call exists, so calls() - 1 cannot wrap
                // below zero.
                EXPECT_TRUE(script.stopped(script.calls() - 1));
                break;
            }
            // Delivers what the step posted before the next one begins, and gives stale results
            // time to show themselves.
            rig.quiet();
        }
        EXPECT_EQ(script.calls(), std::size_t(c.runs));
        EXPECT_EQ(runs, c.runs);
        if (loader) {
            EXPECT_EQ(loader->stillCount(), c.stills);
            EXPECT_EQ(loader->runsStarted(), c.runs);
            if (c.photo >= 0) {
                for (const auto& [look, still] : loader->stills()) {
                    EXPECT_EQ(still->width, 1 + c.photo) << rawValue(look);
                    EXPECT_EQ(still->height, 1 + c.call) << rawValue(look);
                }
            }
        }
        // Every call ends and posts back before the model and its executor go.
        script.releaseAll();
        // Draining goes on during the wait. A call counts as returned just before run() leaves, so
        // its result may still be on its way; the last quiet() runs whatever is posted then, while
        // the rig and its executor still exist.
        ASSERT_TRUE(rig.settle([&] { return script.allReturned(); }));
        loader.reset();
        rig.quiet();
    }
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
