#pragma once
// Rendering one combination: the ffmpeg command line with its filter graph, and the
// supervised run of ffmpeg with cancellation.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "util/result.h"

namespace montavo::ffmpeg {

// One clip of a combination as the render needs it.
struct ClipMeta {
    // Present whenever the clip is trimmed at either end (0 when only the end is trimmed).
    std::optional<double> trim_start_secs;
    std::string path;
    // The effective duration after trimming, never below 0.
    double duration_secs = 0;
    bool has_audio = false;
};

// Fixed point with exactly three decimals, ties to the even digit ("-ss" and "-t" values).
std::string three_decimals(double value);
// The shortest text that reads back as the same double, never with an exponent.
std::string shortest_decimal(double value);

// The filter graph: per-clip picture and sound chains, the join, volume, music and fade.
std::string build_filter_graph(const std::vector<ClipMeta>& clips, std::uint32_t target_width,
                               std::uint32_t target_height, ScaleMode scale_mode,
                               const std::optional<AudioSettings>& audio_settings);

// The whole argument list given to ffmpeg (program name not included).
std::vector<std::string> build_render_args(const std::vector<ClipMeta>& clips, const std::filesystem::path& output_path,
                                           std::uint32_t target_width, std::uint32_t target_height,
                                           ScaleMode scale_mode, const std::optional<AudioSettings>& audio_settings);

// Renders the clips, in order, into one video at `output_path`, creating its folder first.
// `cancel_flag` may be null (nothing can cancel the render then).
Result<void> concatenate_clips(const std::filesystem::path& ffmpeg_path, const std::vector<ClipMeta>& clips,
                               const std::filesystem::path& output_path, std::uint32_t target_width,
                               std::uint32_t target_height, ScaleMode scale_mode,
                               const std::optional<AudioSettings>& audio_settings,
                               const std::atomic<bool>* cancel_flag = nullptr);

// Runs ffmpeg to its end, polling every 100 ms (sooner when it exits) and killing it once the
// cancel flag reads true. Every outcome but success removes the file at `output_path`.
Result<void> run_ffmpeg(const std::filesystem::path& ffmpeg_path, const std::vector<std::string>& args,
                        const std::filesystem::path& output_path, const std::atomic<bool>* cancel_flag = nullptr);

// The last `count` lines of `text` joined with "\n": lines end at "\n" (a "\r" right before it
// goes too), and a final "\n" adds no empty line.
std::string last_lines(std::string_view text, std::size_t count);

}  // namespace montavo::ffmpeg
