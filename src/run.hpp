#pragma once

namespace larkspan::app {

// The start-up sequence, then the event loop. Returns the process's exit status:
// 0 after the window was closed or the user quit, 101 after a failure.
int run(int argc, char** argv);

}  // namespace larkspan::app
