#pragma once
// Media fixtures made at test time: tiny clips from ffmpeg's lavfi sources, images, fake tools,
// and a plain reading of what the real ffprobe says about a file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace montavo::test {

inline const std::filesystem::path kFfmpeg = "/usr/bin/ffmpeg";
inline const std::filesystem::path kFfprobe = "/usr/bin/ffprobe";

struct ClipOptions {
    int width = 160;
    int height = 120;
    std::string rate = "30";  // any ffmpeg rate text, e.g. "30000/1001"
    double duration = 1.0;
    bool audio = true;         // a sine tone beside the picture
    bool audio_first = false;  // the sound stream stored ahead of the picture
    bool second_video = false; // a second picture stream after the first
    bool audio_only = false;   // sound and no picture
    int sample_rate = 44100;
    int channels = 2;
};

// Encodes a clip at `path` (the extension picks the container and default codecs; H.264 and
// AAC for ".mp4"). Records a test failure with ffmpeg's messages when encoding fails.
std::filesystem::path make_clip(const std::filesystem::path& path, const ClipOptions& options = {});

// A sound-only file (a sine tone), e.g. for background music.
std::filesystem::path make_tone(const std::filesystem::path& path, double duration, int sample_rate = 44100,
                                int channels = 2);

// A still image of the given size (format from the extension: ".png", ".jpg").
std::filesystem::path make_image(const std::filesystem::path& path, int width, int height);

// Writes an executable /bin/sh script whose body is `body` (the "#!" line is added).
std::filesystem::path write_fake_tool(const std::filesystem::path& path, std::string_view body);

// What the real ffprobe reports about a file.
struct StreamFacts {
    std::string codec_type;
    std::string codec_name;
    std::string pix_fmt;
    std::string avg_frame_rate;
    int width = 0;
    int height = 0;
    int sample_rate = 0;
    int channels = 0;
    double duration = 0;  // the stream's own "duration", 0 when not reported
    bool attached_pic = false;
};

struct MediaFacts {
    std::string format_name;
    double duration = 0;
    std::vector<StreamFacts> streams;

    // The first stream of that type (not an attached picture for "video"), or nullptr.
    const StreamFacts* first(std::string_view codec_type) const;
};

// Records a test failure when ffprobe cannot read the file.
MediaFacts probe_facts(const std::filesystem::path& path);

// Whether any process is still a child of this test process (zombies included).
bool has_child_processes();

}  // namespace montavo::test
