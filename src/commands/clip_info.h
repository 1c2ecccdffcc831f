#pragma once
// The commands get_clip_info and get_audio_info.

#include <string>

#include "app_state.h"
#include "records.h"
#include "util/result.h"

namespace montavo::commands {

Result<ClipInfo> get_clip_info(const AppState& state, const std::string& path);
Result<AudioInfo> get_audio_info(const AppState& state, const std::string& path);

}  // namespace montavo::commands
