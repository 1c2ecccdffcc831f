#pragma once
// Project files (indented JSON of a ProjectFile) and revealing a folder in the file manager.

#include <string>

#include "records.h"
#include "util/result.h"

namespace montavo::commands {

// Replaces the file at `path` whole with the project's indented JSON; a failed save leaves the
// old file as it was. No folder is created and no extension added.
Result<void> save_project(const std::string& path, const ProjectFile& project);

Result<ProjectFile> load_project(const std::string& path);

// Hands `path` to xdg-open and answers at once; the opener is reaped in the background.
Result<void> open_in_finder(const std::string& path);

}  // namespace montavo::commands
