// The AI look edit of AppModel on a real catalog and undo history, the scripted language
// model and the real renderer's draft preview of a generated JPEG.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/llm/ScriptedLanguageModel.hpp"
#include "render/LookRenderer.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

namespace quorvel::testing {

namespace {

namespace ODI = OnDeviceIntelligence;
using A = LanguageModelAvailability;

// The model's answer: kiosk film, warmer, a little brighter.
ODI::EditParameters warmAnswer() {
    // Fields not set here keep the defaults of EditParameters, and json() still writes them out,
    // so the scripted answer is complete.
    ODI::EditParameters a;
    a.film = "kiosk";
    a.strength = 80;
    a.exposure = 0.4;
    a.temperature = 25;
    a.explanation = "Warmer light with kiosk film.";
    return a;
}

// Builds the text the scripted model returns. The keys are written by hand and every one is
// listed, because an answer holding only "film" is expected to end in the "unexpected form" note.
// A renamed or added answer field has to be matched here.
std::string json(const ODI::EditParameters& a) {
    return nlohmann::json{{"film", a.film},       {"strength", a.strength}, {"exposure", a.exposure},
                          {"contrast", a.contrast}, {"highlights", a.highlights}, {"shadows", a.shadows},
                          {"whites", a.whites},   {"blacks", a.blacks},     {"temperature", a.temperature},
                          {"tint", a.tint},       {"vibrance", a.vibrance}, {"saturation", a.saturation},
                          {"clarity", a.clarity}, {"vignette", a.vignette}, {"grain", a.grain},
                          {"halation", a.halation}, {"bloom", a.bloom},     {"explanation", a.explanation}}
        .dump();
}

// The draft preview as the render service makes it: the original's bytes, rendered at the edge.
LanguageModelImage renderPreview(const LookRenderer& renderer, const CatalogPhoto& photo, const LookRecipe& recipe,
                                 double edge, std::stop_token stop) {
    // A missing original is reported by throwing, before any rendering starts. Binary mode keeps
    // the JPEG bytes unchanged on platforms that translate line endings.
    std::ifstream in(photo.path, std::ios::binary);
    if (!in) throw std::runtime_error("The original of " + photo.filename + " can't be found.");
    CapturedPhoto captured;
    captured.id = photo.id;
    captured.originalData = shareBytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    captured.originalExtension = "jpg";
    DraftPreview preview = renderer.draftPreview(captured, recipe, edge, false, stop);
    // Only the pixel buffer is moved out, so the width and height of preview can still be read
    // after it in the same list.
    return {std::move(preview.rgba), preview.pixelWidth, preview.pixelHeight};
}

// One scripted session. Call launch() first, since model, ids and start are empty until then, then
// queue answers on llm, apply a look, and call settle() before checking results.
struct AILook {
    ModelHarness h;
    // Shared with the AppModel through its environment, so a test can go on queueing answers and
    // reading the recorded requests after launch.
    std::shared_ptr<ScriptedLanguageModel> llm = std::make_shared<ScriptedLanguageModel>();
    // Read once, inside launch(), so it has an effect only when set before that call.
    bool defaultBackend = false;
    std::shared_ptr<LookRenderer> renderer = testing::makePassThroughRenderer();
    // Borrowed from h.model, which owns the AppModel.
    AppModel* model = nullptr;
    std::vector<Uuid> ids;
    // The recipes in the order of ids, as they stood at the end of launch(). Expectations compare
    // against this, so a setup that changes recipes on purpose must take it again.
    std::vector<LookRecipe> start;

    // Three photos in capture order, the first active and alone selected; only the first
    // photo's original exists (a 640 x 480 JPEG) when `withOriginal`.
    void launch(bool withOriginal) {
        h.useLibraryFolder();
        AppModelEnvironment env = h.environment();
        if (!defaultBackend) env.languageModel = llm;
        // The callback holds its own shared pointer to the renderer instead of capturing this, so
        // the renderer lives as long as any copy of the callback.
        env.renderAILookPreview = [r = renderer](const CatalogPhoto& p, const LookRecipe& recipe, double edge,
                                                 std::stop_token stop) { return renderPreview(*r, p, recipe, edge, stop); };
        h.model = std::make_unique<AppModel>(env);
        model = h.model.get();
        model->launch();
        std::vector<CatalogPhoto> photos;
        for (int i = 0; i < 3; ++i) {
            CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(i) + ".jpg");
            p.captureDate = day(2025, 3, 1 + i);
            photos.push_back(p);
            ids.push_back(p.id);
        }
        if (withOriginal) {
            // The path is set before addPhotos, so the catalog receives the photo with the
            // location of the file written here. The other two photos get no file from this
            // function.
            photos[0].path = (h.library.path() / "IMG_0.jpg").string();
            const Bytes jpeg = makeJpeg(JpegOptions(640, 480, 90));
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the photo enters the catalog.
            std::ofstream(photos[0].path, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        model->catalog().addPhotos(photos, Uuid::random(), false);
        model->setSelection({ids[0]});
        model->setActiveID(ids[0]);
        start = recipes();
    }
    std::vector<LookRecipe> recipes() const {
        std::vector<LookRecipe> out;
        // Looks each photo up by id, so position i always means ids[i], however the catalog orders
        // its photos.
        for (const Uuid& id : ids) out.push_back(model->catalog().photos()[model->catalog().index().at(id)].recipe);
        return out;
    }
    // Runs the main executor until the request has landed (the pool's work posts back to it).
    void settle() {
        // The limit turns a request that never lands into a test failure instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Draining comes before the check because a finished request clears the busy state
            // only once its posted work runs here. With no request under way, the first pass
            // returns at once.
            h.executor.drain();
            if (!model->editState()->aiBusy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // FAIL returns from settle() only, so the calling test still runs its remaining checks.
        FAIL() << "the AI look edit never finished";
    }
};

const char* kWarmNote = "Warmer light with kiosk film. · On-device AI";

TEST(AppModelAILook, RequestsEndInRecipesUndoStepsAndNotes) {
    // One scenario: setup prepares the model, whileThinking acts between the request and its
    // landing, and the rest is the expected outcome. A note of nullopt means no note at all, and
    // requests above zero also means the model must be busy right after the call.
    struct Row {
        const char* label;
        std::function<void(AILook&)> setup;
        std::function<void(AILook&)> whileThinking;
        std::vector<bool> changed;  // per photo
        std::size_t steps;
        std::optional<std::string> note;
        bool undoOffered;
        std::size_t requests;
        std::string request = "warm film ";
    };
    // Also used by the blank request row, so its zero requests come from the empty text and not
    // from a lack of answers.
    const auto answers = [](AILook& t) { t.llm->queueAnswer(json(warmAnswer())); };
    const auto none = [](AILook&) {};
    const std::vector<Row> rows{
        {"blank request", answers, none, {false, false, false}, 0, std::nullopt, false, 0, " \n\t"},
        {"default backend", [](AILook& t) { t.defaultBackend = true; }, none, {false, false, false}, 0,
         "The on-device language model is not supported on this computer. Quorvel never sends photos to the cloud.",
         false, 0},
        {"not enabled", [](AILook& t) { t.llm->setAvailability(A::notEnabled); }, none, {false, false, false}, 0,
         "Turn on the on-device language model in System Settings to use private on-device look editing.", false, 0},
        {"not ready", [](AILook& t) { t.llm->setAvailability(A::modelNotReady); }, none, {false, false, false}, 0,
         "The on-device language model is still being prepared. Try again in a moment.", false, 0},
        {"available by the second reading", [](AILook& t) { t.llm->queueAvailability(A::unavailable); }, none,
         {false, false, false}, 0,
         "The on-device language model is currently unavailable. Quorvel keeps all editing strictly local.", false, 0},
        {"applied", answers, none, {true, false, false}, 1, kWarmNote, true, 1},
        {"auto sync on three targets",
         [&](AILook& t) {
             // With photo 0 active and all three selected, one answer changes three recipes but
             // adds a single undo step.
             answers(t);
             t.model->setAutoSync(true);
             t.model->setSelection({t.ids[0], t.ids[1], t.ids[2]});
         },
         none, {true, true, true}, 1, kWarmNote, true, 1},
        {"second apply while thinking", answers, [](AILook& t) { t.model->applyAILook("cooler"); },
         {true, false, false}, 1, kWarmNote, true, 1},
        {"switched photos while thinking", answers, [](AILook& t) { t.model->setActiveID(t.ids[1]); },
         {false, false, false}, 0, "You switched photos while on-device AI was thinking, so no edit was applied.",
         false, 1},
        {"switched away and back", answers,
         [](AILook& t) {
             // What counts is the active photo when the answer lands. Leaving and returning before
             // then still lets the edit through.
             t.model->setActiveID(t.ids[1]);
             t.model->setActiveID(t.ids[0]);
         },
         {true, false, false}, 1, kWarmNote, true, 1},
        {"suggestion equal to the recipe",
         [&](AILook& t) {
             answers(t);
             // Gives the photo the very recipe the answer will produce. The note still appears,
             // but with nothing changed there is no undo step and no undo offer.
             t.model->catalog().setRecipes({{t.ids[0], ODI::recipe(warmAnswer(), t.start[0])}});
             // Taken again so that the changed flags compare with the recipe just set, not the one
             // from launch.
             t.start = t.recipes();
         },
         none, {false, false, false}, 0, kWarmNote, false, 1},
        {"model failure", [](AILook& t) { t.llm->queueFailure("The model stopped."); }, none, {false, false, false}, 0,
         "The model stopped.", false, 1},
        {"answer out of form", [](AILook& t) { t.llm->queueAnswer(R"({"film": "kiosk"})"); }, none,
         {false, false, false}, 0, "The on-device language model answered in an unexpected form.", false, 1},
        {"missing original with image support",
         [&](AILook& t) {
             // Photo 1 has no original on disk, so no preview can be made. The edit is still
             // expected to go through as a text request, with the note that lacks "visual".
             answers(t);
             t.llm->setSupportsImages(true);
             t.model->setActiveID(t.ids[1]);
             t.model->setSelection({t.ids[1]});
         },
         none, {false, true, false}, 1, kWarmNote, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AILook t;
        // This setup sets a flag that launch() reads, so it must run first. The other setups use
        // the model, ids or start, which exist only after launch.
        if (std::string(row.label) == "default backend") row.setup(t);
        t.launch(false);
        if (std::string(row.label) != "default backend") row.setup(t);
        // Counted after the setup, so steps made there are not charged to the AI edit.
        const std::size_t stepsBefore = t.model->undoStack().size();

        t.model->applyAILook(row.request);
        EXPECT_EQ(t.model->editState()->aiBusy(), row.requests > 0);
        // Runs before settle() drains the executor, so the answer cannot have landed yet.
        row.whileThinking(t);
        t.settle();

        const auto now = t.recipes();
        for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(!(now[i] == t.start[i]), row.changed[i]) << "photo " << i;
        // The subtraction is unsigned: a stack that shrank would wrap to a huge number and fail
        // the check too.
        EXPECT_EQ(t.model->undoStack().size() - stepsBefore, row.steps);
        EXPECT_FALSE(t.model->editState()->aiBusy());
        EXPECT_EQ(t.model->editState()->aiNote(), row.note);
        EXPECT_EQ(t.model->editState()->lastAIUndoAvailable(), row.undoOffered);
        EXPECT_EQ(t.llm->requests().size(), row.requests);
        for (const auto& request : t.llm->requests()) EXPECT_FALSE(request.prompt.image);
    }
}

TEST(AppModelAILook, SendsTheRenderedPreviewWhenTheModelReadsImages) {
    AILook t;
    t.launch(true);
    t.llm->setSupportsImages(true);
    t.llm->queueAnswer(json(warmAnswer()));
    t.model->applyAILook("warm film");
    t.settle();

    const auto requests = t.llm->requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].prompt.image);
    // The long edge is scaled to 512: 512 / 640 = 0.8, and 480 x 0.8 = 384.
    EXPECT_EQ(requests[0].prompt.image->width, 512);
    EXPECT_EQ(requests[0].prompt.image->height, 384);
    EXPECT_EQ(t.model->editState()->aiNote(), "Warmer light with kiosk film. · On-device visual AI");
    // The image changes the prompt and the note, while the recipe still follows from the answer
    // and the starting recipe alone.
    EXPECT_EQ(t.recipes()[0], ODI::recipe(warmAnswer(), t.start[0]));
}

TEST(AppModelAILook, UndoAIEditUndoesOnlyTheAIStep) {
    struct Row {
        const char* label;
        std::function<void(AILook&)> before;  // before the request
        std::function<void(AILook&)> after;   // after the suggestion landed
        bool reverted;
    };
    const auto none = [](AILook&) {};
    const std::vector<Row> rows{
        {"right after the edit", none, none, true},
        {"after a rating change", none, [](AILook& t) { t.model->setRating(4); }, false},
        {"after a slider move", none,
         [](AILook& t) {
             // Starts from the recipe the AI edit left and moves only exposure, from the suggested
             // 0.4 to -1, so a user's step lies on top of the AI step.
             LookRecipe r = t.recipes()[0];
             r.exposure = -1;
             t.model->setRecipe(r);
         },
         false},
        {"suggestion equal to a user's edit",
         [](AILook& t) { t.model->setRecipe(ODI::recipe(warmAnswer(), t.start[0])); }, none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AILook t;
        t.launch(false);
        t.llm->queueAnswer(json(warmAnswer()));
        // In the last row this makes the user's own edit first. The equal suggestion then adds no
        // step, and reverting must not take back the user's one.
        row.before(t);
        t.model->applyAILook("warm film");
        t.settle();
        row.after(t);
        // Both snapshots follow the row's later action, so a refused revert is checked against the
        // state the user last saw.
        const auto beforeRevert = t.recipes();
        const std::size_t steps = t.model->undoStack().size();

        t.model->revertLastAIEdit();
        if (row.reverted) {
            EXPECT_EQ(t.recipes(), t.start);
            EXPECT_EQ(t.model->undoStack().size(), steps - 1);
            EXPECT_EQ(t.model->editState()->aiNote(), "Reverted AI edit");
        } else {
            EXPECT_EQ(t.recipes(), beforeRevert);
            EXPECT_EQ(t.model->undoStack().size(), steps);
            EXPECT_NE(t.model->editState()->aiNote(), "Reverted AI edit");
        }
        // Holds for both outcomes: once used or no longer applicable, the offer is gone.
        EXPECT_FALSE(t.model->editState()->lastAIUndoAvailable());
    }
}

}  // namespace

}  // namespace quorvel::testing
