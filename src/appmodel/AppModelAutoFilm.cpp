// Auto Film of AppModel: the scene analysis names a film for each photo, one photo at a time
// on the task pool; the answers come back to the main executor, where the chosen looks go
// into the photos' current recipes as one undo step.
#include <memory>
#include <string>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

// One call's progress; touched on the main executor only.
struct AppModel::AutoFilmCall {
    std::vector<Uuid> ids;
    std::size_t next = 0;
    std::vector<std::pair<Uuid, PhotoLook>> chosen;  // in list order
};

void AppModel::autoChooseFilms(const QStringList& ids) {
    std::vector<Uuid> parsed;
    for (const QString& text : ids)
        if (auto id = Uuid::parse(text.toStdString())) parsed.push_back(*id);
    autoChooseFilms(parsed);
}

void AppModel::autoChooseFilms(const std::vector<Uuid>& ids) {
    auto call = std::make_shared<AutoFilmCall>();
    call->ids = ids;
    chooseNextFilm(std::move(call));
}

void AppModel::chooseNextFilm(std::shared_ptr<AutoFilmCall> call) {
    const CatalogPhoto* photo = nullptr;
    while (call->next < call->ids.size() && !(photo = findPhoto(*catalog_, call->ids[call->next]))) ++call->next;
    if (!photo) {
        finishAutoFilms(*call);
        return;
    }
    if (!environment_.autoFilm) {  // no analysis: no photo gets a look
        ++call->next;
        chooseNextFilm(std::move(call));
        return;
    }
    TaskPool& pool = environment_.taskPool ? *environment_.taskPool : TaskPool::shared();
    pool.submit(TaskPriority::userInitiated, [analyse = environment_.autoFilm, main = environment_.executor,
                                              weak = WeakRef(self_), call, photo = *photo](std::stop_token stop) {
        std::optional<PhotoLook> look;
        try {
            look = analyse(photo, stop);
        } catch (const std::exception&) {
            // A photo the analysis cannot handle gets no look.
        }
        main->post([weak, call, look, id = photo.id] {
            const auto self = weak.lock();
            if (!self) return;
            if (look) call->chosen.emplace_back(id, *look);
            ++call->next;
            (*self)->chooseNextFilm(call);
        });
    });
}

void AppModel::finishAutoFilms(const AutoFilmCall& call) {
    // The catalog is read again: each photo's recipe as it is now, edits made meanwhile included.
    UndoChange::Recipes before;
    RecipeMap after;
    std::vector<Uuid> changed;
    std::optional<PhotoLook> onlyLook;
    for (const auto& [id, look] : call.chosen) {
        const CatalogPhoto* photo = findPhoto(*catalog_, id);
        if (!photo || after.contains(id)) continue;
        before[id] = photo->recipe;
        LookRecipe recipe = photo->recipe;
        recipe.look = look;
        recipe.strength = defaultStrength(look);
        after[id] = std::move(recipe);
        changed.push_back(id);
        onlyLook = look;
    }
    if (after.empty()) return;
    pushUndo(UndoChange{.values = std::move(before)});
    catalog_->setRecipes(after);
    thumbnails_->enqueue(changed);
    // Counts the photos that got a film; one removed meanwhile got none.
    setMessage(changed.size() == 1 ? "Auto chose " + std::string(displayName(*onlyLook))
                                   : "Auto chose films for " + std::to_string(changed.size()) + " photos");
}

}  // namespace quorvel
