/*
 * Extracts one frame from a video as a small image with ffmpeg, creating the destination folder
 * first and returning ffmpeg's error output as the failure text.
 */
#include "commands/thumbnail.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/process.h"
#include "util/utf8.h"

namespace montavo::commands {

namespace fs = std::filesystem;

Result<std::string> generate_thumbnail(const AppState& state, const std::string& video_path,
                                       const std::string& output_path) {
    if (const fs::path parent = fs::path(output_path).parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return fail(fmt::format("Failed to create thumbnail directory: {}", ec.message()));
    }
    // scale=320:-2 keeps the aspect ratio and makes the height even, so 1920×1080 becomes 320×180;
    // -vframes 1 stops after one frame, and -y overwrites an existing image.
    auto run = platform::run_captured(state.ffmpeg_path, {"-i", video_path, "-vf", "scale=320:-2", "-vframes", "1",
                                                          "-q:v", "5", "-y", output_path});
    if (!run) return fail(fmt::format("Failed to spawn ffmpeg for thumbnail: {}", run.error()));
    if (!run->status.success()) {
        return fail(fmt::format("Thumbnail generation failed: {}", utf8_lossy(run->stderr_bytes)));
    }
    return output_path;
}

}  // namespace montavo::commands
