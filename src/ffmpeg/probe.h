#pragma once
// Reading a clip's or a music file's properties from ffprobe's JSON report.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records.h"
#include "util/result.h"

namespace montavo::ffmpeg {

// Runs ffprobe once on `path` (handed over unchanged) and reads the first video stream.
Result<ClipInfo> probe_clip(const std::filesystem::path& ffprobe_path, const std::string& path);

// Runs ffprobe once on `path` and reads the first audio stream.
Result<AudioInfo> probe_audio(const std::filesystem::path& ffprobe_path, const std::string& path);

// A rate such as "30000/1001" as frames per second; 0 for anything unreadable. Never fails.
double parse_rate(std::string_view text);

// The whole text as a decimal floating-point number (sign, digits, point, exponent, or
// inf/infinity/nan in any case); nothing for any other text, blanks included.
std::optional<double> read_number(std::string_view text);

// An optional "+" and decimal digits only, at most 4294967295.
std::optional<std::uint32_t> read_u32(std::string_view text);

// The reading of an already captured report (ffprobe's standard output), without a process.
Result<ClipInfo> clip_info_from_report(std::string_view report, const std::string& path);
Result<AudioInfo> audio_info_from_report(std::string_view report, const std::string& path);

}  // namespace montavo::ffmpeg
