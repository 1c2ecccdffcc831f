/*
 * Exercises invoke::dispatch, which looks up a Call's name in a table of Rows, decodes the JSON
 * arguments by key and answers through the Call's Responder. Each test dispatches through a Bridge
 * over the fixture's fake app, AppState and TaskRunner. It then joins the runner, so answers from
 * task rows have landed before anything is checked. Recorder keeps the answer text, whether it
 * resolved, and the thread that delivered it. The call helper asserts that a known name is
 * answered exactly once and an unknown name never. Cases cover decoding order, exact refusal
 * wording, the real command table's names, cancel_generation and task rows answering off the
 * calling thread.
 */
#include "invoke.h"

#include <gtest/gtest.h>

#include <cctype>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "support/app.h"

namespace {

using namespace montavo;
using invoke::Row;

// Keeps the one answer of a call and the thread it came from.
struct Answer {
    bool resolved = false;
    std::string text;
    // Task-row tests compare this with the test thread to show the answer came from elsewhere.
    std::thread::id thread;
};

// Responder that stores the latest answer and counts deliveries, so a second answer is detectable
// rather than silently overwriting the first.
class Recorder : public Responder {
public:
    void resolve(std::string json) override { deliver({true, std::move(json), std::this_thread::get_id()}); }
    void reject(std::string error) override { deliver({false, std::move(error), std::this_thread::get_id()}); }

    std::optional<Answer> answer;
    int count = 0;
    // Lets a test block until an answer arrives from a task thread.
    std::promise<void> delivered;

private:
    void deliver(Answer a) {
        answer = std::move(a);
        // A promise may be satisfied only once, so only the first delivery sets it; later ones
        // still raise count for call to catch.
        if (++count == 1) delivered.set_value();
    }
};

class InvokeTest : public ::testing::Test {
protected:
    InvokeTest() {
        // Both folders name paths that do not exist, so no case depends on real app folders.
        app_.data = "/nonexistent/data";
        app_.resources = "/nonexistent/res";
    }

    // Every dispatch sees the same fixture state, so effects such as the cancel flag stay visible
    // to the test afterwards.
    Bridge bridge() { return Bridge{app_, state_, tasks_}; }

    // Runs one call through `table` and returns its answer (nothing when the name is unknown).
    std::optional<Answer> call(const std::vector<Row>& table, std::string name, json::Value args,
                               bool bytes = false) {
        auto recorder = std::make_shared<Recorder>();
        // dispatch reports whether the name was found in the table.
        bool known = invoke::dispatch(table, bridge(), Call{std::move(name), std::move(args), bytes, recorder});
        // Task rows answer on another thread; joining here makes the recorder's state final before
        // it is read.
        tasks_.join_all();
        // Ties the return value to the answer count: known means exactly one answer, unknown means
        // none.
        EXPECT_EQ(known, recorder->count == 1);
        EXPECT_LE(recorder->count, 1);
        // An empty optional means no answer was delivered, which is what unknown names produce.
        return recorder->answer;
    }

    test::FakeApp app_;
    AppState state_;
    TaskRunner tasks_;
};

json::Value object(json::Object members) { return json::Value(std::move(members)); }

// Built once as a function-local static. Each sync_row takes a name, a body receiving the Bridge
// plus the decoded arguments, and then the argument keys in parameter order. The rows are: one
// string, two strings decoded in order, a keyless body that fails, and an OnboardingState record.
const std::vector<Row>& test_table() {
    static const std::vector<Row> table = {
        invoke::sync_row("echo", [](const Bridge&, std::string path) { return path; }, "path"),
        invoke::sync_row(
            "pair", [](const Bridge&, std::string a, std::string b) { return Result<std::string>(a + "|" + b); },
            "first", "second"),
        invoke::sync_row("fails", [](const Bridge&) { return Result<void>(fail("it went wrong")); }),
        invoke::sync_row("state", [](const Bridge&, OnboardingState) { return Result<void>{}; }, "state"),
    };
    return table;
}

TEST_F(InvokeTest, DecodesArgumentsByKeyAndRefusesWithTheBridgeTexts) {
    struct Case {
        const char* what;
        std::string name;
        json::Value args;
        bool bytes;
        bool resolved;
        std::string text;
    };
    // Resolved text is the body's result written as JSON, so the string a "b" comes back quoted
    // with its inner quotes escaped. Refusals read "invalid args `key` for command `name`: "
    // followed by the reader's reason. Arguments that are not an object count as missing every
    // key. A row with no keys never looks at the payload, so a bytes payload still reaches the
    // body.
    const std::vector<Case> cases = {
        {"text answer is a JSON string", "echo", object({{"path", "a \"b\""}}), false, true, R"("a \"b\"")"},
        {"empty text reaches the body", "echo", object({{"path", ""}}), false, true, R"("")"},
        {"unknown keys are ignored", "echo", object({{"path", "x"}, {"other", 1}}), false, true, R"("x")"},
        {"missing key", "echo", object({}), false, false,
         "invalid args `path` for command `echo`: command echo missing required key path"},
        {"null is present but not a string", "echo", object({{"path", nullptr}}), false, false,
         "invalid args `path` for command `echo`: invalid type: null, expected a string"},
        {"arguments that are no object lack every key", "echo", json::Value(json::Array{}), false, false,
         "invalid args `path` for command `echo`: command echo missing required key path"},
        {"bytes payload", "echo", json::Value(), true, false,
         "invalid args `path` for command `echo`: command echo expected a value for key path but the IPC call "
         "used a bytes payload"},
        {"first failing key stops decoding", "pair", object({}), false, false,
         "invalid args `first` for command `pair`: command pair missing required key first"},
        {"second key after a good first", "pair", object({{"first", "1"}}), false, false,
         "invalid args `second` for command `pair`: command pair missing required key second"},
        {"both keys in order", "pair", object({{"second", "2"}, {"first", "1"}}), false, true, R"("1|2")"},
        {"body error text unchanged", "fails", object({}), false, false, "it went wrong"},
        {"no page arguments ignores the payload", "fails", json::Value(), true, false, "it went wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = call(test_table(), c.name, c.args, c.bytes);
        // Every name here is in the table, so an answer must exist.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->resolved, c.resolved);
        EXPECT_EQ(answer->text, c.text);
    }
}

// A record argument goes through its own reader, whose reason text is not fixed here. Only the
// shared prefix is pinned, plus the requirement that some reason follows it.
TEST_F(InvokeTest, RecordReaderTextFollowsTheInvalidArgsPrefix) {
    auto answer = call(test_table(), "state", object({{"state", 5}}));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->resolved);
    const std::string prefix = "invalid args `state` for command `state`: ";
    ASSERT_GT(answer->text.size(), prefix.size());
    EXPECT_EQ(answer->text.substr(0, prefix.size()), prefix);
}

TEST_F(InvokeTest, UnknownNamesAreNotAnswered) {
    // Lookup is exact: a case change, a trailing space, the empty name and a plugin-style name are
    // all unknown. The helper also checks that they get no answer.
    for (std::string name : {"Cancel_generation", "cancel_generation ", "", "nope", "plugin:dialog|open"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call(invoke::command_table(), name, object({})).has_value());
    }
}

TEST_F(InvokeTest, TheCommandsRefuseMissingAndMistypedArgumentsBeforeTheirBodiesRun) {
    struct Case {
        std::string name;
        json::Value args;
        std::string text;
    };
    // Keys are checked in parameter order and the first failure is the one reported. For example,
    // generate_thumbnail has videoPath but lacks outputPath, and save_project has project but
    // lacks path.
    const std::vector<Case> cases = {
        {"load_project", object({}),
         "invalid args `path` for command `load_project`: command load_project missing required key path"},
        {"export_csv", object({}),
         "invalid args `records` for command `export_csv`: command export_csv missing required key records"},
        {"open_in_finder", object({{"path", nullptr}}),
         "invalid args `path` for command `open_in_finder`: invalid type: null, expected a string"},
        {"generate_thumbnail", object({{"videoPath", "/v.mp4"}}),
         "invalid args `outputPath` for command `generate_thumbnail`: command generate_thumbnail missing required "
         "key outputPath"},
        {"save_project", object({{"project", object({})}}),
         "invalid args `path` for command `save_project`: command save_project missing required key path"},
        {"get_demo_clip_path", object({{"filename", 7}}),
         "invalid args `filename` for command `get_demo_clip_path`: invalid type: integer `7`, expected a string"},
        {"generate_combinations", object({}),
         "invalid args `config` for command `generate_combinations`: command generate_combinations missing required "
         "key config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = call(invoke::command_table(), c.name, c.args);
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->resolved);
        EXPECT_EQ(answer->text, c.text);
    }
    // A refused generation sends no event.
    EXPECT_TRUE(app_.sink.events().empty());

    // Capitalising only the first letter makes each real name unknown, which confirms that
    // matching is case-sensitive.
    for (std::string name : {"get_clip_info", "generate_combinations", "get_temp_output_dir"}) {
        std::string upper = name;
        upper[0] = static_cast<char>(std::toupper(upper[0]));
        EXPECT_FALSE(call(invoke::command_table(), upper, object({})).has_value()) << upper;
    }
}

// The first pass passes a plain string as arguments and the second a bytes payload. Both resolve
// to JSON null and leave the flag set, including when the flag is already raised.
TEST_F(InvokeTest, CancelGenerationOnlyRaisesTheFlag) {
    for (int i = 0; i < 2; ++i) {
        auto answer = call(invoke::command_table(), "cancel_generation", json::Value("ignored"), i == 1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->resolved);
        EXPECT_EQ(answer->text, "null");
        EXPECT_TRUE(state_.cancel_flag->load());
    }
}

TEST_F(InvokeTest, TaskRowsAnswerFromTheirOwnThreadAfterTheHandlerReturned) {
    std::promise<void> release;
    // Shared so the row's lambda can hold its own copy; the body blocks until release is set.
    std::shared_future<void> released = release.get_future().share();
    const std::vector<Row> table = {
        invoke::task_row(
            "slow",
            [released](const Bridge&, std::string path) {
                released.wait();
                return path;
            },
            "path"),
    };
    for (bool good : {true, false}) {
        SCOPED_TRACE(good);
        auto recorder = std::make_shared<Recorder>();
        auto delivered = recorder->delivered.get_future();
        // The refused pass has no path key, so decoding fails before the body runs.
        json::Value args = good ? object({{"path", "p"}}) : object({});
        if (!good) {
            // Even a refused argument is answered by the task, not by the handler.
            EXPECT_TRUE(invoke::dispatch(table, bridge(), Call{"slow", args, false, recorder}));
        } else {
            EXPECT_TRUE(invoke::dispatch(table, bridge(), Call{"slow", args, false, recorder}));
            // A 50 ms timeout with no answer shows that dispatch returned while the body was still
            // blocked.
            EXPECT_EQ(delivered.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
            // Set once during the good pass; the refused pass never reaches the body, so it needs
            // no release.
            release.set_value();
        }
        delivered.wait();
        tasks_.join_all();
        ASSERT_TRUE(recorder->answer.has_value());
        // Both passes must answer from a thread other than the test thread, including the refusal.
        EXPECT_NE(recorder->answer->thread, std::this_thread::get_id());
        EXPECT_EQ(recorder->answer->resolved, good);
        EXPECT_EQ(recorder->answer->text,
                  good ? R"("p")" : "invalid args `path` for command `slow`: command slow missing required key path");
    }
}

}  // namespace
