/*
 * Starts the application by building the application context from the embedded assets on a thread
 * with an 8 MiB stack, waiting for it, then handing the context and setup_hook to the shell. The
 * thread and run share one StartupJob: the thread fills in the context or sets panicked, and run
 * reads it only after the join. Any start-up failure prints one line to stderr and ends the
 * process with status 101.
 */
#include "app.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "context.h"
#include "shell/embedded_assets.h"
#include "shell/shell.h"

namespace montavo {

namespace {

// The requested stack is 8 MiB, whatever the platform's default thread stack is.
constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

[[noreturn]] void startup_failed(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors and does not flush stdio, hence the
    // explicit flush just above.
    std::_Exit(101);
}

struct StartupJob {
    shell::AssetRecord assets;
    std::optional<ApplicationContext> context;
    bool panicked = false;
};

// An exception escaping a thread function would terminate the process, so it is caught here and
// reported to run through panicked.
void* build_context(void* data) {
    auto* job = static_cast<StartupJob*>(data);
    try {
        job->context.emplace(build_application_context(std::move(job->assets)));
    } catch (...) {
        job->panicked = true;
    }
    return nullptr;
}

}  // namespace

Result<AppState> setup_hook() { return make_app_state(); }

void run(int argc, char** argv) {
    shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
    }

    // The thread moves the assets into the context, so job.assets must not be used after the join.
    StartupJob job{shell::embedded_assets(), std::nullopt, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStartupStack);
    pthread_t thread;
    if (int err = pthread_create(&thread, &attr, build_context, &job); err != 0) {
        pthread_attr_destroy(&attr);
        startup_failed(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(err)));
    }
    pthread_attr_destroy(&attr);
    // The job lives on this stack, and run reads it only after the join.
    pthread_join(thread, nullptr);
    if (job.panicked || !job.context) {
        startup_failed("building the generated application context panicked during creation");
    }

    // The context is moved out here, so job.context holds a moved-from value from this point on.
    auto ran = shell::run_shell(std::move(*job.context), options, setup_hook);
    if (!ran) startup_failed(fmt::format("error while running the application: {}", ran.error()));
}

}  // namespace montavo
