/*
 * Remuxes a video with a still image added as a second video stream marked attached_pic. Every
 * stream is copied without re-encoding, except the image, which is encoded as MJPEG. The result
 * goes to a temporary file beside the video, which is then renamed over the original.
 */
#include "ffmpeg/poster.h"

#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "ffmpeg/concat.h"
#include "platform/process.h"
#include "util/utf8.h"

namespace montavo::ffmpeg {

namespace fs = std::filesystem;

Result<void> embed_thumbnail(const fs::path& ffmpeg_path, const fs::path& video_path, const fs::path& image_path) {
    fs::path temporary = video_path;
    // "out/ad.mp4" gives "out/ad.mp4.tmp.mp4": the same folder, so the rename stays within one
    // file system.
    temporary += ".tmp.mp4";
    // -map 0 takes every stream of the video and -map 1 the image; -c copy applies to all of them,
    // then -c:v:1 and -disposition:v:1 override it for the second video stream, which is the
    // image.
    auto run = platform::run_captured(ffmpeg_path, {"-i", video_path.string(), "-i", image_path.string(), "-map", "0",
                                                    "-map", "1", "-c", "copy", "-c:v:1", "mjpeg", "-disposition:v:1",
                                                    "attached_pic", "-y", temporary.string()});
    if (!run) return fail(fmt::format("Failed to spawn ffmpeg for thumbnail: {}", run.error()));
    if (!run->status.success()) {
        ::unlink(temporary.c_str());
        // Only the last 5 lines of ffprobe's error text are kept.
        return fail(fmt::format("ffmpeg thumbnail embed failed: {}", last_lines(utf8_lossy(run->stderr_bytes), 5)));
    }
    std::error_code ec;
    fs::rename(temporary, video_path, ec);
    if (ec) return fail(fmt::format("Failed to replace video with thumbnailed version: {}", ec.message()));
    return {};
}

}  // namespace montavo::ffmpeg
