#include "commands/project.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "json/value.h"
#include "platform/files.h"
#include "util/utf8.h"

extern char** environ;

namespace montavo::commands {

Result<void> save_project(const std::string& path, const ProjectFile& project) {
    const std::string text = json::write_indented(project);
    if (auto written = platform::replace_file(path, text); !written) {
        return fail(fmt::format("Failed to write project file: {}", written.error()));
    }
    return {};
}

Result<ProjectFile> load_project(const std::string& path) {
    auto bytes = platform::read_file(path);
    if (!bytes) return fail(fmt::format("Failed to read project file: {}", bytes.error()));
    if (!is_valid_utf8(*bytes)) return fail("Failed to read project file: stream did not contain valid UTF-8");
    auto project = json::read_file<ProjectFile>(*bytes);
    if (!project) return fail(fmt::format("Failed to parse project file: {}", project.error()));
    return std::move(*project);
}

Result<void> open_in_finder(const std::string& path) {
    std::string program = "xdg-open";
    std::string argument = path;
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // The opener shares our standard streams, like any program the user starts from here.
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return fail(fmt::format("Failed to open Finder: {}", std::system_category().message(error)));
    // Nobody needs its status, but it must not linger as a zombie.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap it as soon as it is done, without holding the caller long.
        int status = 0;
        (void)::waitpid(pid, &status, WNOHANG);
    }
    return {};
}

}  // namespace montavo::commands
