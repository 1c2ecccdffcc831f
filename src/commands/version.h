#pragma once
// The command get_ffmpeg_version: the version word of the located ffmpeg.

#include <string>
#include <string_view>

#include "app_state.h"

namespace montavo::commands {

// The version word, "unknown" for an unexpected report, "not found" when ffmpeg does not run.
std::string get_ffmpeg_version(const AppState& state);

// The version word from the standard output of "ffmpeg -version", or "unknown".
std::string version_from_output(std::string_view output);

}  // namespace montavo::commands
