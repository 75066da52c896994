#pragma once
// A home folder of the test binary's own: HOME, XDG_DATA_HOME (home/data) and
// XDG_CONFIG_HOME (home/config) point into a fresh temporary folder for the whole run, so
// no test reads or writes the real user's files. Call temporaryHome() before the first test
// runs (a namespace-scope initializer) so every test sees the same environment.
#include <cstdlib>

#include "support/TempFolder.hpp"

namespace quorvel::testing {

struct TemporaryHome {
    TempFolder home;
    TemporaryHome() {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
};

inline TemporaryHome& temporaryHome() {
    static TemporaryHome instance;
    return instance;
}

}  // namespace quorvel::testing
