#pragma once
// The desktop shell: one GTK window hosting the page in WebKitGTK, the bridge between the page
// and the back end, and the shell's own services.

#include <functional>

#include "app_state.h"
#include "context.h"
#include "util/result.h"

namespace montavo::shell {

struct ShellOptions {
    // Lets WebKitWebDriver drive the window; off unless asked for on the command line.
    bool automation = false;
};

// Called once on the main thread after the window exists and before any command; returns the
// state to register.
using SetupHook = std::function<Result<AppState>()>;

// Builds the window and runs the main loop until the application quits.
Result<void> run_shell(ApplicationContext context, const ShellOptions& options, SetupHook setup);

}  // namespace montavo::shell
