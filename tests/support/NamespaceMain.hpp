#pragma once
// For test executables linked with quorvel_test_namespace_main: their main() moves the
// process into a private mount namespace (mounts made by the tests die with the process,
// even after a crash) and points HOME at a fresh temporary folder, before any GLib call.

namespace quorvel::testing {

// Why the private mount namespace could not be set up (not root, the kernel refused);
// nullptr when it is in place. Tests that mount skip with this reason.
const char* privateMountNamespaceRefusal();

}  // namespace quorvel::testing
