#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace larkspan::platform::linux_desktop {

// Finds a program the way a shell does: a name holding "/" is taken as it
// is, any other name is looked up in the folders of PATH. A program that is
// not there fails with "No such file or directory (os error 2)".
Result<std::string> find_program(std::string_view name);

// Starts `argv` (its first word looked up with `find_program`) with standard
// input, output and error on the null device, without waiting for it: the
// started process forks once more, its first child exits at once and the
// second one calls setsid before it runs the program. A program that cannot
// be started fails with the system's message; nothing it does later is seen.
// The words reach the program unchanged: no shell is involved.
Result<void> spawn_detached(const std::vector<std::string>& argv);

// Runs `argv` like `spawn_detached` but in the application's session, and
// waits for it. Answers the raw wait status.
Result<int> run_to_exit(const std::vector<std::string>& argv);

}  // namespace larkspan::platform::linux_desktop
