/*
 * Exercises the process layer. exit_status_text and ExitStatus::success read raw wait statuses.
 * run_captured starts a program by path with its arguments passed as they are and gives it empty
 * standard input; it collects standard output and error separately and returns the status, or the
 * system's error text when the program cannot start. Child covers non-blocking polling, killing,
 * waiting, and the kill and reap done when an unreaped Child is destroyed, while
 * has_child_processes confirms that nothing is left unreaped.
 */
#include "platform/process.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo::platform {
namespace {

using test::TempDir;
using test::write_fake_tool;

// The raw values follow the wait status layout: an exit code sits in bits 8 to 15 (1 << 8 is exit
// 1), a signal number in the low seven bits, and 0x80 marks a core dump. Signal 40 shows that some
// signals are given by number alone. Only exit code 0 counts as success.
TEST(ExitStatusText, DescribesEveryWayAChildEnds) {
    struct Case {
        int wait_status;
        const char* text;
        bool success;
    };
    const Case cases[] = {
        {0, "exit status: 0", true},
        {1 << 8, "exit status: 1", false},
        {255 << 8, "exit status: 255", false},
        {SIGKILL, "signal: 9 (SIGKILL)", false},
        {SIGTERM, "signal: 15 (SIGTERM)", false},
        {SIGABRT | 0x80, "signal: 6 (SIGABRT) (core dumped)", false},
        {40, "signal: 40", false},
        {40 | 0x80, "signal: 40 (core dumped)", false},
    };
    for (const auto& c : cases) {
        ExitStatus status{c.wait_status};
        EXPECT_EQ(exit_status_text(status), c.text) << c.wait_status;
        EXPECT_EQ(status.success(), c.success) << c.wait_status;
    }
}

TEST(RunCaptured, PassesArgumentsUnchangedWithoutAShell) {
    TempDir dir;
    auto tool = write_fake_tool(dir / "echo-args", R"(for a in "$@"; do printf '[%s]\n' "$a"; done)");
    // Each argument, including the empty one and the glob, reaches the program unchanged.
    auto run = run_captured(tool, {"two words", "$HOME", "a;b", "'q'", "", "*"});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->stdout_bytes, "[two words]\n[$HOME]\n[a;b]\n['q']\n[]\n[*]\n");
    EXPECT_TRUE(run->status.success());
}

TEST(RunCaptured, KeepsTheTwoStreamsApartAndReadsStdinAsEmpty) {
    TempDir dir;
    // `cat` ends only when its standard input ends, so the run finishing shows that the input is
    // empty.
    auto tool = write_fake_tool(dir / "streams", "printf out; printf err >&2; cat; exit 3");
    auto run = run_captured(tool, {});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->stdout_bytes, "out");
    EXPECT_EQ(run->stderr_bytes, "err");
    EXPECT_EQ(exit_status_text(run->status), "exit status: 3");
}

TEST(RunCaptured, DrainsBothPipesSoAChildWritingMuchToEachNeverStalls) {
    TempDir dir;
    // Far beyond a pipe's buffer on each stream, the error stream written last: a reader that
    // took the streams one after the other would wait forever.
    auto tool = write_fake_tool(dir / "flood", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2");
    auto run = run_captured(tool, {});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->stdout_bytes.size(), 3000000u);
    EXPECT_EQ(run->stderr_bytes.size(), 3000000u);
}

TEST(RunCaptured, ReportsAKillBySignal) {
    TempDir dir;
    // Output written before the kill is kept, and a kill is reported as a finished run with a
    // signal status, not as an error.
    auto tool = write_fake_tool(dir / "suicide", "printf partial; kill -9 $$");
    auto run = run_captured(tool, {});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(exit_status_text(run->status), "signal: 9 (SIGKILL)");
    EXPECT_EQ(run->stdout_bytes, "partial");
}

TEST(RunCaptured, MissingOrUnrunnableProgramGivesTheSystemsReason) {
    TempDir dir;
    auto missing = run_captured(dir / "absent", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");

    auto not_executable = dir / "plain";
    test::write_fake_tool(not_executable, "exit 0");
    std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Root may execute without the bit only when some x bit is set, so this fails for everyone.
    auto refused = run_captured(not_executable, {});
    ASSERT_FALSE(refused);
    // Start errors carry only the system's text, with no prefix added by run_captured.
    EXPECT_EQ(refused.error(), "Permission denied");
    EXPECT_FALSE(test::has_child_processes());
}

TEST(Child, PollsWithoutBlockingThenKillsAndReaps) {
    auto spawned = Child::spawn("sleep", {"30"});
    ASSERT_TRUE(spawned) << spawned.error();
    Child child = std::move(spawned).value();
    // try_wait returns an empty optional while the child still runs, without waiting for it.
    auto state = child.try_wait();
    ASSERT_TRUE(state) << state.error();
    EXPECT_FALSE(state->has_value());
    ASSERT_TRUE(child.kill());
    auto status = child.wait();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(exit_status_text(*status), "signal: 9 (SIGKILL)");
    EXPECT_TRUE(child.reaped());
    EXPECT_FALSE(test::has_child_processes());
}

TEST(Child, NoticesAnEndedChildThroughTheNonBlockingPoll) {
    auto spawned = Child::spawn("true", {});
    ASSERT_TRUE(spawned) << spawned.error();
    Child child = std::move(spawned).value();
    std::optional<ExitStatus> ended;
    // wait_for_exit bounds each pause at 100 ms and try_wait then collects the status, so the loop
    // gives up after about ten seconds.
    for (int i = 0; i < 100 && !ended; ++i) {
        child.wait_for_exit(std::chrono::milliseconds(100));
        auto state = child.try_wait();
        ASSERT_TRUE(state) << state.error();
        ended = *state;
    }
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->success());
    EXPECT_FALSE(test::has_child_processes());
}

TEST(Child, DroppingAnUnreapedChildKillsAndReapsIt) {
    {
        auto spawned = Child::spawn("sleep", {"30"}, SpawnOptions{Stdio::Pipe, Stdio::Pipe});
        ASSERT_TRUE(spawned) << spawned.error();
        // Moving the Child out of the Result leaves one owner, whose destruction at the closing
        // brace must kill and reap the sleeping process.
        Child moved = std::move(spawned).value();
        EXPECT_TRUE(test::has_child_processes());
    }
    EXPECT_FALSE(test::has_child_processes());
}

}  // namespace
}  // namespace montavo::platform
