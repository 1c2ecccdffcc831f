#pragma once
// The command handler: the page's calls by name, their arguments decoded by key, the answers
// written as compact JSON.

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app_state.h"
#include "json/value.h"
#include "records.h"
#include "util/result.h"

namespace montavo {

// Delivers the one answer of a call. The shell's responder may be called from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve(std::string compact_json) = 0;
    virtual void reject(std::string error_text) = 0;
};

struct Call {
    std::string name;
    json::Value args;            // the page's arguments, normally an object
    bool bytes_payload = false;  // the page sent raw bytes instead of an object
    std::shared_ptr<Responder> responder;
};

// Asynchronous commands run on threads of their own; the shell joins them before it ends.
class TaskRunner {
public:
    TaskRunner() = default;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    ~TaskRunner() { join_all(); }

    void spawn(std::function<void()> task);
    void join_all();

private:
    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Task> tasks_;
};

// What the bridge supplies besides the page's arguments. All three outlive every task.
struct Bridge {
    const AppHandle& app;
    const AppState& state;
    TaskRunner& tasks;
};

// Answers a call of one of the back end's commands and returns true; returns false without
// answering for any other name (the bridge then refuses it as not found).
bool handle_invoke(const Bridge& bridge, Call call);

// Only raises the flag; the running combinations and renders notice it.
void cancel_generation(const AppState& state);

namespace invoke {

// One row of the table: a name and how to run a call of it.
struct Row {
    std::string_view name;
    std::function<void(const Bridge&, Call&)> run;
};

// The table in use, and the dispatch over any table (tests bring their own rows).
const std::vector<Row>& command_table();
bool dispatch(const std::vector<Row>& table, const Bridge& bridge, Call call);

// ---- how rows are made -------------------------------------------------------------------

template <class T>
Result<T> decode_value(const json::Value& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return value.as_string();
        return fail(fmt::format("invalid type: {}, expected a string", json::describe(value)));
    } else {
        return json::read_bridge<T>(value);
    }
}

// The argument under `key`, or the refusal text of the call.
template <class T>
Result<T> decode_arg(const Call& call, std::string_view key) {
    auto refuse = [&](const std::string& why) {
        return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, call.name, why));
    };
    if (call.bytes_payload) {
        return refuse(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                  call.name, key));
    }
    const json::Value* value = call.args.find(key);
    if (!value) return refuse(fmt::format("command {} missing required key {}", call.name, key));
    Result<T> decoded = decode_value<T>(*value);
    if (!decoded) return refuse(decoded.error());
    return decoded;
}

template <class T>
std::string answer_json(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return json::quote(value);
    } else {
        return json::write_compact(value);
    }
}

template <class R>
void answer(Responder& responder, R&& result) {
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, Result<void>>) {
        if (result) responder.resolve("null");
        else responder.reject(result.error());
    } else if constexpr (requires { result.ok(); result.error(); }) {
        if (result) responder.resolve(answer_json(result.value()));
        else responder.reject(result.error());
    } else {
        responder.resolve(answer_json(result));
    }
}

template <class F>
struct body_traits : body_traits<decltype(&F::operator())> {};
template <class C, class R, class B, class... A>
struct body_traits<R (C::*)(B, A...) const> {
    using args = std::tuple<std::decay_t<A>...>;
};

// Decodes the page's arguments in the order of `keys`, stopping at the first that fails, then
// runs the body and answers.
template <class Body, std::size_t N>
void decode_and_run(const Body& body, const std::array<std::string_view, N>& keys, const Bridge& bridge, Call& call) {
    using Args = typename body_traits<Body>::args;
    static_assert(std::tuple_size_v<Args> == N, "one key for every page argument of the body");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        std::tuple<std::optional<std::tuple_element_t<I, Args>>...> decoded;
        bool ok = true;
        std::string error;
        auto step = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
            if (!ok) return;
            auto value = decode_arg<std::tuple_element_t<J, Args>>(call, keys[J]);
            if (!value) {
                ok = false;
                error = value.error();
                return;
            }
            std::get<J>(decoded) = std::move(value).value();
        };
        (step(std::integral_constant<std::size_t, I>{}), ...);
        (void)step;  // a command without page arguments decodes nothing
        if (!ok) {
            call.responder->reject(std::move(error));
            return;
        }
        answer(*call.responder, body(bridge, std::move(*std::get<I>(decoded))...));
    }(std::make_index_sequence<N>{});
}

// A command answered on the main thread, before the handler returns.
// body: (const Bridge&, page arguments...) -> result, Result<result> or Result<void>.
template <class Body, class... Keys>
Row sync_row(std::string_view name, Body body, Keys... keys) {
    std::array<std::string_view, sizeof...(Keys)> key_list{keys...};
    return Row{name, [body, key_list](const Bridge& bridge, Call& call) { decode_and_run(body, key_list, bridge, call); }};
}

// A command run as a task of its own: the handler returns at once, and decoding, the body and
// the answer all happen on the task's thread.
template <class Body, class... Keys>
Row task_row(std::string_view name, Body body, Keys... keys) {
    std::array<std::string_view, sizeof...(Keys)> key_list{keys...};
    return Row{name, [body, key_list](const Bridge& bridge, Call& call) {
                   bridge.tasks.spawn([body, key_list, bridge, call = std::move(call)]() mutable {
                       decode_and_run(body, key_list, bridge, call);
                   });
               }};
}

}  // namespace invoke
}  // namespace montavo
