/*
 * Saves and loads project files as indented JSON and opens a path with xdg-open. Each failure
 * returns a message naming the step that failed.
 */
#include "commands/project.h"

#include <fmt/format.h>

#include "json/value.h"
#include "platform/files.h"
#include "platform/process.h"
#include "util/utf8.h"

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
    // UTF-8 is checked before parsing, so a binary file gets this message rather than a parse
    // error.
    if (!is_valid_utf8(*bytes)) return fail("Failed to read project file: stream did not contain valid UTF-8");
    auto project = json::read_file<ProjectFile>(*bytes);
    if (!project) return fail(fmt::format("Failed to parse project file: {}", project.error()));
    return std::move(*project);
}

Result<void> open_in_finder(const std::string& path) {
    // The opener shares our standard streams, like any program the user starts from here.
    auto opener = platform::Child::spawn("xdg-open", {path}, {platform::Stdio::Inherit, platform::Stdio::Inherit});
    if (!opener) return fail(fmt::format("Failed to open Finder: {}", opener.error()));
    // The opener is detached and not waited for, so a failure after it starts is not reported
    // here.
    opener->detach();
    return {};
}

}  // namespace montavo::commands
