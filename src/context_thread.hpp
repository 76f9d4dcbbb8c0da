#pragma once

#include "shell/context.hpp"

namespace larkspan::app {

// Builds the Application context on a thread of its own with an 8 MiB stack and
// waits for it. A failure to start the thread, or a build that fails, ends the
// process with status 101 and its report on stderr.
shell::Context build_context_on_thread();

}  // namespace larkspan::app
