/*
 * Locates the per-user data folder, the resource folder and the temporary folder from the
 * environment and the /proc link to the running program. Folders are only computed, never created.
 * The two Result lookups fail with a message when no usable absolute base exists.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "util/utf8.h"

namespace montavo::platform {

namespace fs = std::filesystem;

std::optional<fs::path> executable_path() {
    std::error_code ec;
    // The kernel's link to the running binary; any read error gives nothing rather than a failure.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

Result<fs::path> data_dir() {
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / kAppIdentifier;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // The password database is consulted only when HOME is unset or empty; a HOME that is set
        // but relative is not replaced and is rejected below.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
    }
    if (!home || !*home || !fs::path(home).is_absolute()) {
        return fail("unable to determine the data folder: neither XDG_DATA_HOME nor a home folder is set");
    }
    return fs::path(home) / ".local" / "share" / kAppIdentifier;
}

Result<fs::path> resource_dir() {
    auto exe = executable_path();
    if (!exe || !exe->has_parent_path()) return fail("unable to determine the executable's folder");
    return exe->parent_path();
}

fs::path temp_dir() {
    // An empty TMPDIR would turn every temporary path into one relative to the working folder.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return fs::path(tmp);
    return fs::path("/tmp");
}

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

}  // namespace montavo::platform
