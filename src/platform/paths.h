#pragma once
// Where things live on this platform: the executable, the per-user data folder, resources, temp.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace montavo::platform {

inline constexpr const char* kAppIdentifier = "com.halvorind.montavo";

// The running executable as the system reports it, or nothing when it cannot.
std::optional<std::filesystem::path> executable_path();

// $XDG_DATA_HOME (else ~/.local/share) joined with the identifier; it may not exist yet.
Result<std::filesystem::path> data_dir();

// The application's resources lie beside the executable.
Result<std::filesystem::path> resource_dir();

// TMPDIR when set and not empty, else /tmp (Linux reports no per-user temporary folder of its own).
std::filesystem::path temp_dir();

// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace montavo::platform
