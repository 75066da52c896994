#pragma once
// The one list of the program's commands: each name and what it does to the model. The menu
// bar, the toolbar, the single keys and the photo context menu all run their actions through
// it by name; what each surface shows (titles such as "AI Cull 3" on the toolbar and "AI Cull 3
// Selected" in the context menu) and when it enables an item stay with that surface.
//
//   CommandContext context = CommandContext::of(model);   // the targets and the active photo
//   context.hooks.revealOriginal = ...;                    // what only the window can do
//   runCommand("pick", context);                           // the targets become picks
//
// A command acts on the context it is given, never on state read behind it: batch commands on
// `targets` (none: nothing happens), photo commands on `photo` (none, or a photo the library no
// longer holds: nothing happens). Runs on the main thread, like the model.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;

// What only a window can do; a surface fills the hooks it has, and an empty hook does nothing.
struct CommandHooks {
    std::function<void()> showSettings;
    std::function<void()> quit;
    std::function<void()> toggleSidebar;
    // Cut, copy, paste or select all in the focused text field ("cut", "copy", "paste",
    // "selectAll"); false when no text field has the focus.
    std::function<bool(const char* method)> textField;
    // The Film Card link of the active photo to the clipboard.
    std::function<void()> copyFilmCardLink;
    std::function<void(const Uuid&)> revealOriginal;
};

struct CommandContext {
    AppModel& model;
    // What batch commands act on.
    std::vector<Uuid> targets;
    // What photo commands act on; they make it the active photo first.
    std::optional<Uuid> photo;
    // The collection "removeFromCollection" takes the targets out of.
    std::optional<Uuid> collection;
    CommandHooks hooks;

    // The model's targets and active photo as they are now.
    static CommandContext of(AppModel& model);
};

struct Command {
    enum class Scope {
        none,     // acts on the model as it is
        targets,  // needs at least one target
        photo,    // needs a photo the library holds
    };
    std::string_view name;
    Scope scope;
    void (*run)(CommandContext&);
};

// Every command, in no particular order; names are unique.
std::span<const Command> commands();
// The command of that name; null for a name the table does not know.
const Command* findCommand(std::string_view name);
// Runs the command when its scope is met; false for an unknown name or an unmet scope.
bool runCommand(std::string_view name, CommandContext& context);

// The next zoom level below `scale`, or nothing when the image should be fitted instead.
// A fitted image stays as it is (the caller does nothing). A level counts only when the
// scale is more than 0.05 above it, so 2.03 goes to 1.5, not to 2.
std::optional<double> zoomOutScale(double scale, bool fit);
// "Snapshot " and the time in the locale's short format, without the date.
QString snapshotName(const QDateTime& now);

}  // namespace quorvel
