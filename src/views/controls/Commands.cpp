/*
 * Maps command names to actions on the model through one constant table. A caller builds a
 * CommandContext, adds its hooks and passes both name and context to runCommand, which finds the
 * entry, checks its scope and only then calls its function. The entries rely on that check: batch
 * entries take the targets as non-empty and photo entries dereference the photo without testing
 * it. The helpers above the table hold steps that several entries share or that are too long for a
 * table row.
 */
#include "views/controls/Commands.hpp"

#include <QLocale>

#include <string>
#include <unordered_set>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "views/style/ModelFlag.hpp"

namespace quorvel {
namespace {

using Scope = Command::Scope;
using Context = CommandContext;

// Calling an empty std::function throws, so hooks without arguments go through this test.
void call(const std::function<void()>& hook) {
    if (hook) hook();
}

void showLibrary(AppModel& model, LibraryViewMode mode) {
    model.setWorkspace(Workspace::library);
    model.gridState()->setViewMode(mode);
}

void editWith(AppModel& model, ActiveEditCanvasTool tool) {
    // The workspace changes first, so the tool is toggled with the editor already in place.
    model.setWorkspace(Workspace::edit);
    model.toggleCanvasTool(tool);
}

void zoomOut(AppModel& model) {
    EditSessionState& edit = *model.editState();
    // A fitted image has no smaller step, and returning here is why zoomOutScale can be given
    // false below.
    if (edit.zoomToFit()) return;
    if (const auto level = zoomOutScale(edit.zoomScale(), false)) {
        edit.setZoomScale(*level);
    } else {
        // No level is left below the scale: from 1.5 the step goes to 1, and from 1 it ends here.
        model.zoomToFit();
    }
}

// An empty-or-not "New Collection" of the targets, shown in the library.
void newCollection(Context& c) {
    // When creation fails, the source and the workspace stay as they were. The scope is none, so
    // empty targets get this far and make an empty collection.
    const auto collection = c.model.catalog().createCollection("New Collection", c.targets, std::nullopt);
    if (!collection) return;
    c.model.setSource(LibrarySource::collection(collection->id));
    c.model.setWorkspace(Workspace::library);
}

// The lambdas capture nothing, because `run` is a plain function pointer; whatever an entry needs
// must come through the context. The scope is a promise to the entry: one that reads `*c.photo`
// must be listed with Scope::photo, or it could dereference an empty optional.
constexpr Command kCommands[] = {
    // The library and the windows.
    {"importPhotos", Scope::none, [](Context& c) { c.model.chooseImportFiles(); }},
    {"newCollection", Scope::none, newCollection},
    {"settings", Scope::none, [](Context& c) { call(c.hooks.showSettings); }},
    {"quit", Scope::none, [](Context& c) { call(c.hooks.quit); }},
    {"sidebar", Scope::none, [](Context& c) { call(c.hooks.toggleSidebar); }},
    {"inspector", Scope::none, [](Context& c) { c.model.setShowInspector(!c.model.showInspector()); }},
    {"autoSync", Scope::none, [](Context& c) { c.model.setAutoSync(!c.model.autoSync()); }},
    {"undo", Scope::none, [](Context& c) { c.model.undo(); }},
    {"redo", Scope::none, [](Context& c) { c.model.redo(); }},
    // A focused text field takes these; without one they do nothing.
    {"cut", Scope::none, [](Context& c) { (void)(c.hooks.textField && c.hooks.textField("cut")); }},
    {"copy", Scope::none, [](Context& c) { (void)(c.hooks.textField && c.hooks.textField("copy")); }},
    {"paste", Scope::none, [](Context& c) { (void)(c.hooks.textField && c.hooks.textField("paste")); }},
    // A focused text field selects its own text; the photos stay as they are.
    {"selectAll", Scope::none,
     [](Context& c) {
         // True means a text field took the command; with no hook, or false from it, the visible
         // photos are selected instead.
         if (c.hooks.textField && c.hooks.textField("selectAll")) return;
         const auto& ids = c.model.visibleIDs().ids;
         c.model.setSelection(PhotoIDSet(ids.begin(), ids.end()));
     }},
    {"selectNone", Scope::none, [](Context& c) { c.model.selectNone(); }},
    // Views and the editor.
    {"library", Scope::none, [](Context& c) { c.model.setWorkspace(Workspace::library); }},
    {"edit", Scope::none, [](Context& c) { c.model.setWorkspace(Workspace::edit); }},
    {"grid", Scope::none, [](Context& c) { showLibrary(c.model, LibraryViewMode::grid); }},
    {"loupe", Scope::none, [](Context& c) { showLibrary(c.model, LibraryViewMode::loupe); }},
    {"compare", Scope::none, [](Context& c) { showLibrary(c.model, LibraryViewMode::compare); }},
    {"survey", Scope::none, [](Context& c) { showLibrary(c.model, LibraryViewMode::survey); }},
    {"crop", Scope::none, [](Context& c) { editWith(c.model, ActiveEditCanvasTool::crop); }},
    {"masks", Scope::none, [](Context& c) { editWith(c.model, ActiveEditCanvasTool::masks); }},
    {"heal", Scope::none, [](Context& c) { editWith(c.model, ActiveEditCanvasTool::heal); }},
    {"leaveCanvasTool", Scope::none,
     [](Context& c) { c.model.editState()->setCanvasTool(ActiveEditCanvasTool::none); }},
    {"zoomFit", Scope::none, [](Context& c) { c.model.zoomToFit(); }},
    {"zoom100", Scope::none, [](Context& c) { c.model.zoomToActualSize(); }},
    {"zoomIn", Scope::none, [](Context& c) { c.model.zoomIn(); }},
    {"zoomOut", Scope::none, [](Context& c) { zoomOut(c.model); }},
    // Actual size when fitted, fit otherwise.
    {"toggleZoom", Scope::none,
     [](Context& c) {
         if (c.model.editState()->zoomToFit()) {
             c.model.zoomToActualSize();
         } else {
             c.model.zoomToFit();
         }
     }},
    {"beforeAfter", Scope::none, [](Context& c) { c.model.cycleBeforeAfter(); }},
    {"clipping", Scope::none, [](Context& c) { c.model.toggleClippingWarnings(); }},
    {"snapshot", Scope::none,
     [](Context& c) { c.model.saveSnapshot(snapshotName(QDateTime::currentDateTime()).toStdString()); }},
    // The selection when it holds two or more photos, else every visible photo.
    {"aiCull", Scope::none, [](Context& c) { c.model.startAICull(std::nullopt); }},
    {"cancelAICull", Scope::none, [](Context& c) { c.model.cancelAICull(); }},
    // Culling: the model's own targets, as the single keys have always set them.
    {"rating0", Scope::none, [](Context& c) { c.model.setRating(0); }},
    {"rating1", Scope::none, [](Context& c) { c.model.setRating(1); }},
    {"rating2", Scope::none, [](Context& c) { c.model.setRating(2); }},
    {"rating3", Scope::none, [](Context& c) { c.model.setRating(3); }},
    {"rating4", Scope::none, [](Context& c) { c.model.setRating(4); }},
    {"rating5", Scope::none, [](Context& c) { c.model.setRating(5); }},
    {"pick", Scope::none, [](Context& c) { c.model.setFlag(PhotoFlag::pick); }},
    {"reject", Scope::none, [](Context& c) { c.model.setFlag(PhotoFlag::reject); }},
    {"unflag", Scope::none, [](Context& c) { c.model.setFlag(PhotoFlag::none); }},
    {"labelNone", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::none); }},
    {"labelRed", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::red); }},
    {"labelYellow", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::yellow); }},
    {"labelGreen", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::green); }},
    {"labelBlue", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::blue); }},
    {"labelPurple", Scope::none, [](Context& c) { c.model.setColorLabel(ColorLabel::purple); }},
    // Batch commands.
    {"export", Scope::targets, [](Context& c) { setModelFlag(c.model, "showExport"); }},
    {"syncSettings", Scope::targets, [](Context& c) { setModelFlag(c.model, "showSync"); }},
    {"remove", Scope::targets, [](Context& c) { setModelFlag(c.model, "confirmRemove"); }},
    {"pasteSettings", Scope::targets,
     [](Context& c) {
         // An empty clipboard leaves the targets alone, yet runCommand still returns true.
         if (const auto clipboard = c.model.clipboard()) c.model.pasteSettings(*clipboard, c.targets);
     }},
    {"autoFilm", Scope::targets, [](Context& c) { c.model.autoChooseFilms(c.targets); }},
    {"resetEdits", Scope::targets, [](Context& c) { c.model.resetRecipes(c.targets); }},
    // Exactly the targets, however few.
    {"aiCullSelected", Scope::targets, [](Context& c) { c.model.startAICull(c.targets); }},
    {"removeFromCollection", Scope::targets,
     [](Context& c) {
         // CommandContext::of leaves the collection unset, so the caller must fill it in; without
         // it nothing is removed. The set also merges repeated targets.
         if (c.collection)
             c.model.catalog().removePhotosFromCollection(std::unordered_set<Uuid>(c.targets.begin(), c.targets.end()),
                                                          *c.collection);
     }},
    // Photo commands.
    {"openInEditor", Scope::photo, [](Context& c) { c.model.openInEditor(*c.photo); }},
    {"relink", Scope::photo, [](Context& c) { c.model.relinkPhoto(*c.photo); }},
    {"copySettings", Scope::photo,
     [](Context& c) {
         // The flag carries no photo id, so the photo is made active before the flag is raised.
         c.model.setActiveID(c.photo);
         setModelFlag(c.model, "showCopySettings");
     }},
    {"virtualCopy", Scope::photo,
     [](Context& c) {
         // createVirtualCopy takes no id here, so the photo must be made active first.
         c.model.setActiveID(c.photo);
         c.model.createVirtualCopy();
     }},
    {"filmLink", Scope::photo,
     [](Context& c) {
         // The hook takes no argument and works on the active photo, so the order matters.
         c.model.setActiveID(c.photo);
         call(c.hooks.copyFilmCardLink);
     }},
    {"reveal", Scope::photo,
     [](Context& c) {
         // This hook receives the id itself, so the active photo does not change.
         if (c.hooks.revealOriginal) c.hooks.revealOriginal(*c.photo);
     }},
};

}  // namespace

// Copies the targets and the active photo, so a later change of selection does not alter what the
// command acts on. The model is held by reference and must outlive the context. Hooks and
// collection start empty.
CommandContext CommandContext::of(AppModel& model) {
    return CommandContext{.model = model, .targets = model.targetIDs(), .photo = model.activeID()};
}

std::span<const Command> commands() { return kCommands; }

// Names match exactly, including case. The pointer leads into the constant table and stays valid
// for the whole run; were a name listed twice, the first entry would win.
const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

// True says that the command was run, not that it changed anything: an empty hook or clipboard
// still gives true.
bool runCommand(std::string_view name, CommandContext& context) {
    const Command* command = findCommand(name);
    if (!command) return false;
    switch (command->scope) {
        case Scope::none: break;
        case Scope::targets:
            if (context.targets.empty()) return false;
            break;
        case Scope::photo:
            // The id may be older than the library's present contents, so it is looked up again
            // before a photo entry uses it.
            if (!context.photo || !context.model.catalog().photo(*context.photo)) return false;
            break;
    }
    command->run(context);
    return true;
}

std::optional<double> zoomOutScale(double scale, bool fit) {
    if (fit) return scale;
    // The levels must run downwards, since the first one that passes is returned: 5 gives 4, and
    // in rising order it would give 1. The 0.05 margin treats a scale just above a level as being
    // on it, so 1.04 passes none and the result is empty.
    for (const double level : {8.0, 6.0, 4.0, 3.0, 2.0, 1.5, 1.0}) {
        if (scale - 0.05 > level) return level;
    }
    return std::nullopt;
}

QString snapshotName(const QDateTime& now) {
    // The text follows the default locale. Where the short format leaves out seconds, two
    // snapshots within one minute get the same name.
    return QStringLiteral("Snapshot ") + QLocale().toString(now.time(), QLocale::ShortFormat);
}

}  // namespace quorvel
