#pragma once
// Attaching the poster image to a rendered video as its cover picture.

#include <filesystem>

#include "util/result.h"

namespace montavo::ffmpeg {

// Writes the video with the image attached to "<video path>.tmp.mp4" and renames that over the
// video, so the video is never left half-written. The result is MP4 whatever the extension.
Result<void> embed_thumbnail(const std::filesystem::path& ffmpeg_path, const std::filesystem::path& video_path,
                             const std::filesystem::path& image_path);

}  // namespace montavo::ffmpeg
