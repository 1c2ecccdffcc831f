#pragma once
// Start-up: the page embedded, the application context built on a thread of its own, the shell
// run until the window closes.

#include "app_state.h"
#include "util/result.h"

namespace montavo {

// Runs the application; a start-up failure ends the process with status 101.
void run(int argc, char** argv);

// Called by the shell once, after the window exists and before any command: locates the tools
// and gives the state to register.
Result<AppState> setup_hook();

}  // namespace montavo
