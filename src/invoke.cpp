#include "invoke.h"

#include <algorithm>

namespace montavo {

void TaskRunner::spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // Finished tasks are joined here, so a long session keeps no dead threads around.
    std::erase_if(tasks_, [](Task& t) {
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back(Task{std::thread([task = std::move(task), done] {
                              task();
                              done->store(true);
                          }),
                          done});
}

void TaskRunner::join_all() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(mutex_);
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
    static const std::vector<Row> table = {
        sync_row("cancel_generation", [](const Bridge& b) {
            cancel_generation(b.state);
            return Result<void>{};
        }),
    };
    return table;
}

bool dispatch(const std::vector<Row>& table, const Bridge& bridge, Call call) {
    auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.name == call.name; });
    if (row == table.end()) return false;
    row->run(bridge, call);
    return true;
}

}  // namespace invoke

bool handle_invoke(const Bridge& bridge, Call call) {
    return invoke::dispatch(invoke::command_table(), bridge, std::move(call));
}

}  // namespace montavo
