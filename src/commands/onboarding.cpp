/*
 * Reads and writes the first-use flags as JSON in the app's data folder, and resolves demo clip
 * paths and the demo output folder. Reading never reports failure: a missing data folder, an
 * unreadable file, bad UTF-8 or bad JSON each give a default state. Saving creates the data folder
 * first and then replaces the file whole.
 */
#include "commands/onboarding.h"

#include <system_error>

#include <fmt/format.h>

#include "json/value.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "util/utf8.h"

namespace montavo::commands {

namespace fs = std::filesystem;

namespace {

Result<fs::path> onboarding_path(const AppHandle& app) {
    auto dir = app.data_dir();
    if (!dir) return dir.failure();
    return *dir / kOnboardingFileName;
}

// The error_code overload keeps a failed directory check from throwing, so the function simply
// falls back to the development folder.
fs::path demo_dir(const AppHandle& app) {
    if (auto resources = app.resource_dir()) {
        std::error_code ec;
        fs::path candidate = *resources / "demo";
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return dev_demo_dir();
}

// The page asks for the clips by their bare names; anything that could step out of the demo
// folder is no demo clip.
bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// MONTAVO_DEV_PROJECT_DIR is a macro supplied by the build.
fs::path dev_demo_dir() { return fs::path(MONTAVO_DEV_PROJECT_DIR) / "demo"; }

OnboardingState read_onboarding_state(const AppHandle& app) {
    auto path = onboarding_path(app);
    if (!path) return OnboardingState{};
    auto text = platform::read_file(*path);
    // Invalid UTF-8 is refused before the JSON reader ever sees the text.
    if (!text || !is_valid_utf8(*text)) return OnboardingState{};
    auto state = json::read_file<OnboardingState>(*text);
    if (!state) return OnboardingState{};
    return *state;
}

Result<void> save_onboarding_state(const AppHandle& app, const OnboardingState& state) {
    auto path = onboarding_path(app);
    if (!path) return fail(fmt::format("Failed to create app data dir: {}", path.error()));
    // The data folder may not exist yet on first use, so it is created before the write.
    if (auto made = platform::create_dir_all(path->parent_path()); !made) {
        return fail(fmt::format("Failed to create app data dir: {}", made.error()));
    }
    if (auto written = platform::replace_file(*path, json::write_indented(state)); !written) {
        return fail(fmt::format("Failed to write onboarding state: {}", written.error()));
    }
    return {};
}

Result<std::string> get_demo_clip_path(const AppHandle& app, const std::string& filename) {
    const fs::path joined = demo_dir(app) / filename;
    std::error_code ec;
    // The name is checked before the file's existence, so a name such as ../x is refused even if
    // that file exists. An error from the existence check also counts as not found.
    if (!is_plain_file_name(filename) || !fs::exists(joined, ec) || ec) {
        return fail(fmt::format("Demo clip not found: {}", platform::path_text(joined)));
    }
    return platform::path_text(joined);
}

Result<std::string> get_temp_output_dir() {
    const fs::path dir = platform::temp_dir() / kDemoOutputFolderName;
    if (auto made = platform::create_dir_all(dir); !made) {
        return fail(fmt::format("Failed to create temp dir: {}", made.error()));
    }
    return platform::path_text(dir);
}

}  // namespace montavo::commands
