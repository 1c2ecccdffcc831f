/*
 * Starts programs with posix_spawnp and owns what results. Child::spawn reads stdin from
 * /dev/null, sends stdout and stderr to the inherited stream, /dev/null or a close-on-exec pipe,
 * and resets signal handling. It returns a Child holding the pid, an optional pidfd and the pipe
 * read ends. Once wait, a successful try_wait, dispose or detach has taken the pid, reaped_ is set
 * and later calls fail or do nothing, so a recycled pid is never signalled or waited on.
 * run_captured combines spawn, a poll loop that drains both pipes, and wait.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

// Declared here so the spawn can hand this process's own environment to the child.
extern char** environ;

namespace montavo::platform {

namespace {

// Names Linux gives its standard signals; real-time and unknown ones get no name.
const char* signal_name(int sig) {
    switch (sig) {
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        case SIGQUIT: return "SIGQUIT";
        case SIGILL: return "SIGILL";
        case SIGTRAP: return "SIGTRAP";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGKILL: return "SIGKILL";
        case SIGUSR1: return "SIGUSR1";
        case SIGSEGV: return "SIGSEGV";
        case SIGUSR2: return "SIGUSR2";
        case SIGPIPE: return "SIGPIPE";
        case SIGALRM: return "SIGALRM";
        case SIGTERM: return "SIGTERM";
        case SIGSTKFLT: return "SIGSTKFLT";
        case SIGCHLD: return "SIGCHLD";
        case SIGCONT: return "SIGCONT";
        case SIGSTOP: return "SIGSTOP";
        case SIGTSTP: return "SIGTSTP";
        case SIGTTIN: return "SIGTTIN";
        case SIGTTOU: return "SIGTTOU";
        case SIGURG: return "SIGURG";
        case SIGXCPU: return "SIGXCPU";
        case SIGXFSZ: return "SIGXFSZ";
        case SIGVTALRM: return "SIGVTALRM";
        case SIGPROF: return "SIGPROF";
        case SIGWINCH: return "SIGWINCH";
        case SIGIO: return "SIGIO";
        case SIGPWR: return "SIGPWR";
        case SIGSYS: return "SIGSYS";
        default: return nullptr;
    }
}

// Returns -1 where the headers lack pidfd_open or the call fails; callers treat -1 as "no pidfd"
// and fall back to pid-based signalling and plain sleeping.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

Failure errno_failure(int error_number) { return fail(os_error_text(error_number)); }

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    // Each flag is set only after its init succeeded, so an early return destroys only initialised
    // objects.
    bool actions_ready = false;
    bool attr_ready = false;
    ~SpawnSetup() {
        if (actions_ready) posix_spawn_file_actions_destroy(&actions);
        if (attr_ready) posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

// Closes its own descriptor before taking the other's; the self-check keeps it from closing the
// very descriptor it would take.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

// Gives up ownership without closing; the caller must close the returned descriptor.
int UniqueFd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// These decode the raw waitpid status; code() means something only when exited() holds, and
// signal() only when signaled() holds.
bool ExitStatus::exited() const { return WIFEXITED(wait_status); }
int ExitStatus::code() const { return WEXITSTATUS(wait_status); }
bool ExitStatus::signaled() const { return WIFSIGNALED(wait_status); }
int ExitStatus::signal() const { return WTERMSIG(wait_status); }
bool ExitStatus::core_dumped() const { return WIFSIGNALED(wait_status) && WCOREDUMP(wait_status); }
// A child killed by a signal never counts as success, whatever the signal.
bool ExitStatus::success() const { return exited() && code() == 0; }

// Example: exit(3) gives "exit status: 3"; SIGKILL gives "signal: 9 (SIGKILL)"; a SIGSEGV with a
// core dump gives "signal: 11 (SIGSEGV) (core dumped)".
std::string exit_status_text(const ExitStatus& status) {
    if (status.exited()) return fmt::format("exit status: {}", status.code());
    if (status.signaled()) {
        const int sig = status.signal();
        const char* name = signal_name(sig);
        std::string text = name ? fmt::format("signal: {} ({})", sig, name) : fmt::format("signal: {}", sig);
        if (status.core_dumped()) text += " (core dumped)";
        return text;
    }
    // Stopped or continued children are never reported by the waits used here.
    return fmt::format("unknown wait status: {:#x}", status.wait_status);
}

std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

Result<Child> Child::spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options) {
    UniqueFd out_read, out_write, err_read, err_write;
    // O_CLOEXEC keeps these pipes out of every other child started meanwhile by another
    // thread; otherwise that child would hold the write end open and the reader never sees EOF.
    const auto make_pipe = [](UniqueFd& read_end, UniqueFd& write_end) -> int {
        // Returns the error number instead of failing, so the caller turns it into the OS text.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
        read_end = UniqueFd(fds[0]);
        write_end = UniqueFd(fds[1]);
        return 0;
    };
    // A pipe exists only for a Pipe mode; for other modes the matching UniqueFd pair stays
    // invalid.
    if (options.stdout_mode == Stdio::Pipe) {
        if (int e = make_pipe(out_read, out_write)) return errno_failure(e);
    }
    if (options.stderr_mode == Stdio::Pipe) {
        if (int e = make_pipe(err_read, err_write)) return errno_failure(e);
    }

    // Declared after the pipes, so on an early return it is destroyed before them.
    SpawnSetup setup;
    if (int e = posix_spawn_file_actions_init(&setup.actions)) return errno_failure(e);
    setup.actions_ready = true;
    if (int e = posix_spawnattr_init(&setup.attr)) return errno_failure(e);
    setup.attr_ready = true;

    // For Pipe, dup2 places the write end on the standard descriptor without close-on-exec, so the
    // child keeps it while the original pipe descriptors close at exec. Inherit adds no action.
    const auto route = [&setup](int target, Stdio mode, const UniqueFd& pipe_write) -> int {
        switch (mode) {
            case Stdio::Null: return posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", O_WRONLY, 0);
            case Stdio::Pipe: return posix_spawn_file_actions_adddup2(&setup.actions, pipe_write.get(), target);
            case Stdio::Inherit: break;
        }
        return 0;
    };
    // Stdin is always /dev/null, so the child never reads this process's input. The posix_spawn
    // calls return an error number rather than setting errno; each later step runs only while
    // every earlier one returned 0.
    int e = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!e) e = route(STDOUT_FILENO, options.stdout_mode, out_write);
    if (!e) e = route(STDERR_FILENO, options.stderr_mode, err_write);
    // The child starts with default signal handling and nothing blocked, whatever this
    // process (or the GUI toolkit) did to its own dispositions.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (!e) e = posix_spawnattr_setsigdefault(&setup.attr, &all);
    if (!e) e = posix_spawnattr_setsigmask(&setup.attr, &none);
    if (!e) e = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (e) return errno_failure(e);

    // argv_text owns the strings and argv points into them, so argv_text must outlive the spawn
    // call. argv[0] is the program as given, and the list ends with a null pointer.
    std::vector<std::string> argv_text;
    argv_text.reserve(args.size() + 1);
    argv_text.push_back(program.native());
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Once posix_spawnp succeeds, pid holds the child's pid.
    pid_t pid = -1;
    // posix_spawnp uses a path holding "/" as given and searches PATH only for a bare name.
    e = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (e) return errno_failure(e);

    // On return the local write ends close, so only the child holds them and the read ends see EOF
    // when it exits. pidfd_ may be invalid, and kill and wait_for_exit handle that.
    Child child;
    child.pid_ = pid;
    child.reaped_ = false;
    child.pidfd_ = UniqueFd(open_pidfd(pid));
    child.stdout_ = std::move(out_read);
    child.stderr_ = std::move(err_read);
    return child;
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      reaped_(other.reaped_),
      pidfd_(std::move(other.pidfd_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {
    // Marks the source as empty and reaped, so its destructor neither kills nor waits.
    other.pid_ = -1;
    other.reaped_ = true;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // Kills and reaps the child this object held before taking over the other one.
        dispose();
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        pidfd_ = std::move(other.pidfd_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        other.pid_ = -1;
        other.reaped_ = true;
    }
    return *this;
}

Child::~Child() { dispose(); }

// Pipes close first. An unreaped child is then killed and waited for, blocking until it is gone,
// so no zombie remains. The pidfd closes last because kill may still use it.
void Child::dispose() noexcept {
    stdout_.reset();
    stderr_.reset();
    if (!reaped_ && pid_ > 0) {
        (void)kill();
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    pidfd_.reset();
}

// WNOHANG makes waitpid return 0 while the child runs, which gives an empty optional. After
// reaping, a call fails with ECHILD's text rather than waiting on a pid that may now belong to
// another process.
Result<std::optional<ExitStatus>> Child::try_wait() {
    if (reaped_) return fail(os_error_text(ECHILD));
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return errno_failure(errno);
    if (r == 0) return std::optional<ExitStatus>{};
    reaped_ = true;
    return std::optional<ExitStatus>{ExitStatus{status}};
}

// Blocks until the child ends, retrying when a signal interrupts the wait.
Result<ExitStatus> Child::wait() {
    if (reaped_) return fail(os_error_text(ECHILD));
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return errno_failure(errno);
    reaped_ = true;
    return ExitStatus{status};
}

// Always sends SIGKILL. It fails with ESRCH's text once reaped. pidfd_send_signal targets exactly
// this process; only ENOSYS falls through to kill(), and any other error is reported.
Result<void> Child::kill() {
    if (reaped_) return fail(os_error_text(ESRCH));
#ifdef SYS_pidfd_send_signal
    if (pidfd_.valid()) {
        if (::syscall(SYS_pidfd_send_signal, pidfd_.get(), SIGKILL, nullptr, 0) == 0) return {};
        if (errno != ENOSYS) return errno_failure(errno);
    }
#endif
    // Safe without a pidfd too: an unreaped child keeps its pid, so it cannot be recycled.
    if (::kill(pid_, SIGKILL) != 0) return errno_failure(errno);
    return {};
}

// Does not reap; a later wait or try_wait must still collect the status. A pidfd becomes readable
// when the process exits, so poll returns early then, or after the timeout. Without a pidfd the
// full timeout is always slept.
void Child::wait_for_exit(std::chrono::milliseconds timeout) const {
    if (reaped_) return;
    if (pidfd_.valid()) {
        pollfd p{pidfd_.get(), POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
        if (r >= 0) return;
    }
    // No pidfd (old kernel) or poll failed: plain sleep.
    std::this_thread::sleep_for(timeout);
}

// Closes the pipes and the pidfd and marks the child reaped, so the destructor will not kill it; a
// detached thread performs the blocking wait instead.
void Child::detach() noexcept {
    stdout_.reset();
    stderr_.reset();
    pidfd_.reset();
    if (reaped_ || pid_ <= 0) return;
    const pid_t pid = std::exchange(pid_, -1);
    reaped_ = true;
    // std::thread throws std::system_error when it cannot start a thread.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap it if it is already done, without holding the caller.
        int status = 0;
        (void)::waitpid(pid, &status, WNOHANG);
    }
}

// Appends until EOF and retries on EINTR; any other read error, EAGAIN on a non-blocking
// descriptor included, returns a failure, and into keeps the bytes read so far.
Result<void> read_to_end(int fd, std::string& into) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0) {
            return {};
        } else if (errno != EINTR) {
            return errno_failure(errno);
        }
    }
}

Result<CapturedOutput> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args) {
    auto spawned = Child::spawn(program, args, SpawnOptions{Stdio::Pipe, Stdio::Pipe});
    if (!spawned) return spawned.failure();
    Child child = std::move(spawned).value();
    // This function now owns the read ends and closes each one when it reaches EOF.
    std::array<UniqueFd, 2> fds{child.take_stdout(), child.take_stderr()};
    CapturedOutput result;
    std::array<std::string*, 2> sinks{&result.stdout_bytes, &result.stderr_bytes};

    // One poll loop over both pipes: whichever has data is drained, so the child never
    // blocks on a full pipe while this thread waits on the other one.
    std::array<char, 65536> buffer;
    // The poll set is rebuilt each pass so that closed pipes drop out. which maps a poll slot back
    // to 0 (stdout) or 1 (stderr). Example: once stdout has closed, count is 1, polled[0] is
    // stderr and which[0] is 1.
    while (fds[0].valid() || fds[1].valid()) {
        std::array<pollfd, 2> polled{};
        nfds_t count = 0;
        std::array<int, 2> which{};
        for (int k = 0; k < 2; ++k) {
            if (fds[k].valid()) {
                polled[count] = pollfd{fds[k].get(), POLLIN, 0};
                which[count] = k;
                ++count;
            }
        }
        // No timeout: this blocks until a pipe is readable or hangs up.
        if (::poll(polled.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            return errno_failure(errno);  // the child is killed and reaped by its destructor
        }
        for (nfds_t j = 0; j < count; ++j) {
            // A hang-up also sets revents; the read then returns 0 and the pipe is closed. Each
            // ready pipe gets one read per pass.
            if (!polled[j].revents) continue;
            const int k = which[j];
            const ssize_t n = ::read(fds[k].get(), buffer.data(), buffer.size());
            if (n > 0) {
                sinks[k]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0) {
                fds[k].reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                return errno_failure(errno);
            }
        }
    }
    // Runs only after both pipes reached EOF; a child that closes both streams but keeps running
    // makes this block until it exits.
    auto status = child.wait();
    if (!status) return status.failure();
    result.status = *status;
    return result;
}

}  // namespace montavo::platform
