/*
 * Both commands hand the path unchanged to the ffprobe-based probes, using the ffprobe location
 * held in the app state.
 */
#include "commands/clip_info.h"

#include "ffmpeg/probe.h"

namespace montavo::commands {

Result<ClipInfo> get_clip_info(const AppState& state, const std::string& path) {
    return ffmpeg::probe_clip(state.ffprobe_path, path);
}

Result<AudioInfo> get_audio_info(const AppState& state, const std::string& path) {
    return ffmpeg::probe_audio(state.ffprobe_path, path);
}

}  // namespace montavo::commands
