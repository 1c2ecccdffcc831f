/*
 * Runs page commands by name: a table built once holds one row per command, and each row decodes
 * the call's arguments, runs the command body and answers through the call's responder.
 * Synchronous rows answer before dispatch returns. The row for generate_combinations hands its
 * whole call to TaskRunner, which starts one thread per task. Each task carries a shared done
 * flag, so later spawns can join and drop finished threads. join_all takes every remaining thread
 * and waits for it. cancel_generation only raises the flag in AppState that running work reads.
 */
#include "invoke.h"

#include <algorithm>

#include "commands/clip_info.h"
#include "commands/csv_export.h"
#include "commands/generate.h"
#include "commands/onboarding.h"
#include "commands/project.h"
#include "commands/thumbnail.h"
#include "commands/version.h"

namespace montavo {

void TaskRunner::spawn(std::function<void()> task) {
    // The same mutex guards reaping, appending and the swap in join_all, so a task may call spawn
    // while other threads also spawn.
    std::lock_guard lock(mutex_);
    // Finished tasks are joined here, so a long session keeps no dead threads around.
    std::erase_if(tasks_, [](Task& t) {
        // A task whose flag is still false stays in the list; only flagged threads are joined, so
        // this join waits at most for the thread's last steps after the store.
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
    // The flag is shared by the Task entry and the thread's lambda, so it lives until both have
    // let go of it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back(Task{std::thread([task = std::move(task), done] {
                              task();
                              // The flag is set only after the body returns, so a body that throws
                              // leaves it false and the entry is never reaped here.
                              done->store(true);
                          }),
                          done});
}

void TaskRunner::join_all() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock and joining outside it lets a running task call spawn without
        // deadlocking; tasks spawned after the swap go into the fresh list and are not joined by
        // this call.
        tasks.swap(tasks_);
    }
    for (Task& t : tasks) t.thread.join();
}

void cancel_generation(const AppState& state) { state.cancel_flag->store(true, std::memory_order_seq_cst); }

namespace invoke {

// The back end's commands. A row is added when its command's body lands:
//   sync_row("name", [](const Bridge& b, <page arguments>) { return <body>(...); }, "<key>", ...)
// with one key per page argument, in decoding order; task_row for a command that runs off the
// main thread.
const std::vector<Row>& command_table() {
    // A function-local static is built once, on the first call, with thread-safe initialisation;
    // row names are views of string literals, so they stay valid for the whole program.
    static const std::vector<Row> table = {
        sync_row("get_clip_info", [](const Bridge& b, std::string path) {
            return commands::get_clip_info(b.state, path);
        }, "path"),
        sync_row("get_audio_info", [](const Bridge& b, std::string path) {
            return commands::get_audio_info(b.state, path);
        }, "path"),
        sync_row("generate_thumbnail", [](const Bridge& b, std::string video_path, std::string output_path) {
            return commands::generate_thumbnail(b.state, video_path, output_path);
        }, "videoPath", "outputPath"),
        sync_row("get_ffmpeg_version", [](const Bridge& b) { return commands::get_ffmpeg_version(b.state); }),
        sync_row("cancel_generation", [](const Bridge& b) {
            cancel_generation(b.state);
            // An empty Result<void> is answered as the JSON text null.
            return Result<void>{};
        }),
        task_row("generate_combinations", [](const Bridge& b, GenerateConfig config) {
            // The config is decoded on the task's thread, so a bad config is also rejected from
            // that thread.
            return commands::generate_combinations(b.app, b.state, std::move(config));
        }, "config"),
        sync_row("save_project", [](const Bridge&, std::string path, ProjectFile project) {
            return commands::save_project(path, project);
        }, "path", "project"),
        sync_row("load_project", [](const Bridge&, std::string path) { return commands::load_project(path); }, "path"),
        sync_row("open_in_finder", [](const Bridge&, std::string path) { return commands::open_in_finder(path); }, "path"),
        sync_row("export_csv", [](const Bridge&, std::vector<CombinationRecord> records, std::string output_path) {
            return commands::export_csv(records, output_path);
        }, "records", "outputPath"),
        sync_row("read_onboarding_state", [](const Bridge& b) { return commands::read_onboarding_state(b.app); }),
        sync_row("save_onboarding_state", [](const Bridge& b, OnboardingState state) {
            return commands::save_onboarding_state(b.app, state);
        }, "state"),
        sync_row("get_demo_clip_path", [](const Bridge& b, std::string filename) {
            return commands::get_demo_clip_path(b.app, filename);
        }, "filename"),
        sync_row("get_temp_output_dir", [](const Bridge&) { return commands::get_temp_output_dir(); }),
    };
    return table;
}

bool dispatch(const std::vector<Row>& table, const Bridge& bridge, Call call) {
    // The search is linear, and the first row with a matching name wins if two rows share a name.
    auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.name == call.name; });
    if (row == table.end()) return false;
    // The row may move the call into a task, so the call must not be used after run.
    row->run(bridge, call);
    return true;
}

}  // namespace invoke

bool handle_invoke(const Bridge& bridge, Call call) {
    return invoke::dispatch(invoke::command_table(), bridge, std::move(call));
}

}  // namespace montavo
