#pragma once
// Where ffmpeg and ffprobe are started from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace montavo {

// The candidate folders and names that the lookup tries, kept apart so tests can point them anywhere.
struct SidecarPlaces {
    std::optional<std::filesystem::path> executable;  // nothing when the system cannot tell
    std::filesystem::path dev_project_dir;
    std::string target_triple;
};

// The places of this build and process.
SidecarPlaces current_sidecar_places();

// The first existing candidate: beside the executable, then the development copies under
// "binaries" (tool-<triple>, then tool-universal-apple-darwin); else the path beside the
// executable unchecked, or the bare name for the search path. Never fails.
std::filesystem::path resolve_sidecar(std::string_view tool, const SidecarPlaces& places);
std::filesystem::path resolve_sidecar(std::string_view tool);

}  // namespace montavo
