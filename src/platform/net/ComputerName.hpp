#pragma once
// The computer's name as people know it, sent to the phone in the link's welcome.
#include <string>

namespace quorvel {

// systemd-hostnamed's pretty host name ("Anna's Laptop") when it answers over the system bus
// within a second, else the kernel's host name, else "Mac" (the value the phone app shows for
// an unnamed computer). Blocks for at most that second; call it off the main thread or once.
std::string computerName();

}  // namespace quorvel
