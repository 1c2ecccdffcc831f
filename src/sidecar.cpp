#include "sidecar.h"

#include <system_error>

#include "platform/paths.h"

namespace montavo {

namespace fs = std::filesystem;

namespace {

// Exists as the system sees it through links: a folder or a non-executable file counts,
// a dangling link does not.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
}

std::optional<fs::path> beside(const std::optional<fs::path>& executable, std::string_view tool) {
    if (!executable || !executable->has_parent_path()) return std::nullopt;
    return executable->parent_path() / tool;
}

}  // namespace

SidecarPlaces current_sidecar_places() {
    return SidecarPlaces{platform::executable_path(), fs::path(MONTAVO_DEV_PROJECT_DIR), MONTAVO_TARGET_TRIPLE};
}

fs::path resolve_sidecar(std::string_view tool, const SidecarPlaces& places) {
    if (auto path = beside(places.executable, tool); path && present(*path)) return *path;

    const fs::path binaries = places.dev_project_dir / "binaries";
    for (const std::string& target : {places.target_triple, std::string("universal-apple-darwin")}) {
        fs::path candidate = binaries / (std::string(tool) + "-" + target);
        if (present(candidate)) return candidate;
    }

    if (auto path = beside(places.executable, tool)) return *path;
    return fs::path(tool);
}

fs::path resolve_sidecar(std::string_view tool) {
    // The executable's path is asked of the system afresh, as every lookup does.
    return resolve_sidecar(tool, current_sidecar_places());
}

}  // namespace montavo
