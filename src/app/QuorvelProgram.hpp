#pragma once
// The assembled program around one application model: the production environment, the view
// modules in the shell's slots, the desktop services the views reach (reveal, clipboard, the
// photo menus, export, the phone sheets), the main window and its tool windows. The
// executable makes one in main(); tests of the whole window make one on a library and home of
// their own, so they run the same QML and C++ as the program.
//
//   QuorvelProgram program(defaults, executor);
//   if (!program.load()) return 1;
//   program.show();   // the appear hook launches the model and installs the single keys
#include <functional>
#include <memory>

#include "views/shell/QuorvelApp.hpp"

namespace quorvel {

class MainExecutor;
class UserDefaults;

class QuorvelProgram {
public:
    // `defaults` and `executor` must outlive the program. The library is the one the
    // defaults name ("libraryPath"), else the default library.
    QuorvelProgram(UserDefaults& defaults, MainExecutor& executor);
    ~QuorvelProgram();
    QuorvelProgram(const QuorvelProgram&) = delete;
    QuorvelProgram& operator=(const QuorvelProgram&) = delete;

    // Loads the main window (hidden) and the tool windows; false when the QML failed to load.
    bool load();
    void show() { app().show(); }
    QuorvelApp& app();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel
