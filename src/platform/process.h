#pragma once
// Child processes: started from an argument list (never a shell), with standard input from
// /dev/null, supervised, killed and always reaped.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace montavo::platform {

// An owned file descriptor, closed when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept;
    void reset() noexcept;

private:
    int fd_ = -1;
};

// How a child ended, as waitpid reported it.
struct ExitStatus {
    int wait_status = 0;

    bool exited() const;
    int code() const;  // meaningful when exited()
    bool signaled() const;
    int signal() const;  // meaningful when signaled()
    bool core_dumped() const;
    // Exited normally with status 0.
    bool success() const;
};

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string exit_status_text(const ExitStatus& status);

// The operating system's description of an errno value.
std::string os_error_text(int error_number);

enum class Stdio {
    Null,     // /dev/null
    Pipe,     // a pipe whose read end the parent takes
    Inherit,  // this process's own stream
};

struct SpawnOptions {
    Stdio stdout_mode = Stdio::Null;
    Stdio stderr_mode = Stdio::Null;
};

// A started child. Dropping a child that has not been reaped kills and reaps it, so no path
// (an early return, an exception) leaves a zombie or a stray process behind.
class Child {
public:
    // A program without "/" is looked up in PATH; with one it is used as given.
    // The error is the operating system's description of why it could not start.
    static Result<Child> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const SpawnOptions& options = {});

    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const noexcept { return pid_; }
    bool reaped() const noexcept { return reaped_; }

    // The parent's ends of the pipes asked for (invalid otherwise); each can be taken once.
    UniqueFd take_stdout() { return std::move(stdout_); }
    UniqueFd take_stderr() { return std::move(stderr_); }

    // Without blocking: the exit status when the child has ended (it is then reaped), else nothing.
    Result<std::optional<ExitStatus>> try_wait();
    // Blocks until the child has ended and reaps it.
    Result<ExitStatus> wait();
    // SIGKILL, through the pidfd when there is one so a recycled pid can never be hit.
    Result<void> kill();
    // Sleeps up to `timeout`, returning early as soon as the child ends. Reaps nothing.
    void wait_for_exit(std::chrono::milliseconds timeout) const;
    // Lets the child run on with nobody waiting for its status; a background thread reaps it
    // when it ends, so it never lingers as a zombie. The pipes are closed.
    void detach() noexcept;

private:
    Child() = default;
    void dispose() noexcept;

    pid_t pid_ = -1;
    bool reaped_ = true;
    UniqueFd pidfd_;
    UniqueFd stdout_;
    UniqueFd stderr_;
};

struct CapturedOutput {
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Runs a program to its end with both output pipes drained concurrently, so neither can fill
// up and stall the child. The error is the operating system's description of what failed
// (starting, reading or waiting).
Result<CapturedOutput> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args);

// Reads a descriptor to end of file. The error is the OS description; `into` keeps what was
// read before a failure.
Result<void> read_to_end(int fd, std::string& into);

}  // namespace montavo::platform
