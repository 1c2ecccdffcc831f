#pragma once
// The command generate_thumbnail: a clip's first frame as a JPEG 320 pixels wide.

#include <string>

#include "app_state.h"
#include "util/result.h"

namespace montavo::commands {

// Answers `output_path` exactly as given.
Result<std::string> generate_thumbnail(const AppState& state, const std::string& video_path,
                                       const std::string& output_path);

}  // namespace montavo::commands
