/*
 * Reads media facts from ffprobe's JSON report of format and streams. probe_clip and probe_audio
 * run ffprobe, while the *_from_report functions parse report text already at hand; both paths
 * share the same extraction. Extraction takes the first video or audio stream in report order.
 * Durations and rates pass through read_number, a strict decimal parser, and parse_rate divides
 * "num/den" pairs.
 */
#include "ffmpeg/probe.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "json/value.h"
#include "platform/process.h"
#include "util/utf8.h"

namespace montavo::ffmpeg {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII only; other bytes are returned unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only a is lowered, so b must be given in lower case, as every caller does.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != b[i]) return false;
    }
    return true;
}

// A report member of the required JSON type, else nothing.
const std::string* string_member(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    return v && v->is_string() ? &v->as_string() : nullptr;
}

// Accepts only unsigned JSON integers up to 4294967295; a negative, fractional or larger value
// counts as missing.
std::optional<std::uint32_t> u32_member(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    if (!v || !v->is_unsigned() || v->as_unsigned() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v->as_unsigned());
}

// Non-object entries are skipped, and the first match in report order wins.
const json::Value* first_stream_of(const json::Array& streams, std::string_view codec_type) {
    for (const auto& stream : streams) {
        if (!stream.is_object()) continue;
        const std::string* type = string_member(stream, "codec_type");
        if (type && *type == codec_type) return &stream;
    }
    return nullptr;
}

// The format's duration when it reads as a number, else the stream's, else 0.
double duration_of(const json::Value& report, const json::Value& stream) {
    if (const json::Value* format = report.find("format"); format && format->is_object()) {
        if (const std::string* text = string_member(*format, "duration")) {
            if (auto value = read_number(*text)) return *value;
        }
    }
    if (const std::string* text = string_member(stream, "duration")) {
        if (auto value = read_number(*text)) return *value;
    }
    return 0;
}

std::string codec_of(const json::Value& stream) {
    const std::string* codec = string_member(stream, "codec_name");
    return codec ? *codec : std::string("unknown");
}

// Runs ffprobe and returns its parsed report with a "streams" array.
Result<json::Value> read_report(const std::filesystem::path& ffprobe_path, const std::string& path) {
    // The report comes from standard output; on a non-zero exit the error output becomes the
    // failure text.
    auto run = platform::run_captured(
        ffprobe_path, {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", path});
    if (!run) return fail(fmt::format("Failed to run ffprobe: {}", run.error()));
    if (!run->status.success()) return fail(fmt::format("ffprobe failed: {}", utf8_lossy(run->stderr_bytes)));
    auto report = json::parse(run->stdout_bytes);
    if (!report) return fail(fmt::format("Failed to parse ffprobe output: {}", report.error()));
    return std::move(report).value();
}

Result<json::Value> parse_report(std::string_view text) {
    auto report = json::parse(text);
    if (!report) return fail(fmt::format("Failed to parse ffprobe output: {}", report.error()));
    return std::move(report).value();
}

// Null when the report has no "streams" member or it is not an array.
const json::Array* streams_of(const json::Value& report) {
    const json::Value* streams = report.find("streams");
    return streams && streams->is_array() ? &streams->as_array() : nullptr;
}

// Fails in this order: no streams, no video stream, no width, no height. Duration, fps and codec
// fall back to 0, 0 and "unknown" instead of failing.
Result<ClipInfo> clip_info_from(const json::Value& report, const std::string& path) {
    const json::Array* streams = streams_of(report);
    if (!streams) return fail("No streams in ffprobe output");
    const json::Value* video = first_stream_of(*streams, "video");
    if (!video) return fail("No video stream found");
    const bool has_audio = first_stream_of(*streams, "audio") != nullptr;
    const auto width = u32_member(*video, "width");
    if (!width) return fail("Missing video width");
    const auto height = u32_member(*video, "height");
    if (!height) return fail("Missing video height");
    ClipInfo info;
    info.path = path;
    info.duration_secs = duration_of(report, *video);
    info.width = *width;
    info.height = *height;
    const std::string* rate = string_member(*video, "avg_frame_rate");
    // A missing rate reads as "0/1", giving fps 0; "30000/1001" gives about 29.97.
    info.fps = parse_rate(rate ? std::string_view(*rate) : std::string_view("0/1"));
    info.codec = codec_of(*video);
    info.has_audio = has_audio;
    return info;
}

Result<AudioInfo> audio_info_from(const json::Value& report, const std::string& path) {
    const json::Array* streams = streams_of(report);
    if (!streams) return fail("No streams in ffprobe output");
    const json::Value* audio = first_stream_of(*streams, "audio");
    if (!audio) return fail("No audio stream found in file");
    AudioInfo info;
    info.path = path;
    info.duration_secs = duration_of(report, *audio);
    info.codec = codec_of(*audio);
    const std::string* rate = string_member(*audio, "sample_rate");
    // The sample rate is a string in the report, so "44100" gives 44100; a missing or unreadable
    // value gives 0, as does a missing channel count.
    info.sample_rate = rate ? read_u32(*rate).value_or(0) : 0;
    info.channels = u32_member(*audio, "channels").value_or(0);
    return info;
}

}  // namespace

// Accepts an optional sign, then "inf", "infinity" or "nan" in any case, or a plain decimal with
// an optional exponent. Spaces, hex, "", "." and "1e" are rejected. The sign is removed first
// because from_chars does not take "+", and it is applied at the end, so "-0" gives -0.0.
std::optional<double> read_number(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // digits [. digits] [e [sign] digits], with digits on at least one side of the point.
    std::size_t i = 0;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < rest.size() && is_digit(rest[i])) ++i, ++int_digits;
    const std::size_t int_end = i;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && is_digit(rest[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    const std::size_t mantissa_end = i;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < rest.size() && is_digit(rest[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    // The whole text must match, so from_chars can never stop early on input such as "1.5abc".
    if (i != rest.size()) return std::nullopt;

    double value = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // On out-of-range, from_chars leaves value unchanged, so the result is computed here.
    // magnitude is the power of ten of the first significant digit. "1e400" gives 0 + 400 and so
    // infinity. For "0.0001e-400", k stops at the "1" and magnitude is -4, giving -404 and so
    // zero.
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: the nearest double is infinity or zero. Decide by where the
        // first significant digit stands once the exponent is applied.
        long long magnitude = 0;
        std::size_t first = 0;
        while (first < int_end && rest[first] == '0') ++first;
        if (first < int_end) {
            magnitude = static_cast<long long>(int_end - first) - 1;
        } else {
            std::size_t k = int_end + 1;
            while (k < mantissa_end && rest[k] == '0') ++k;
            magnitude = -static_cast<long long>(k - int_end);
        }
        if (mantissa_end < rest.size()) {
            // Huge exponents saturate; only the sign of the sum matters here.
            std::string_view exp = rest.substr(mantissa_end + 1);
            const bool exp_negative = !exp.empty() && exp.front() == '-';
            if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.remove_prefix(1);
            long long e = 0;
            // Capping at 1e9 keeps the running value from overflowing long long on very long
            // exponents.
            for (char c : exp) e = std::min<long long>(e * 10 + (c - '0'), 1'000'000'000);
            magnitude += exp_negative ? -e : e;
        }
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Digits with an optional "+" only: "-1", " 5" and "" are rejected, and a value above 4294967295
// fails as out of range in from_chars.
std::optional<std::uint32_t> read_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// "30000/1001" gives about 29.97 and "25" gives 25. An unreadable numerator counts as 0 and an
// unreadable denominator as 1, so "24/x" gives 24, while "0/0" or a negative denominator gives 0.
double parse_rate(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return read_number(text).value_or(0.0);
    const double numerator = read_number(text.substr(0, slash)).value_or(0.0);
    const double denominator = read_number(text.substr(slash + 1)).value_or(1.0);
    // "> 0" is false for NaN as well.
    if (denominator > 0) return numerator / denominator;
    return 0.0;
}

// The same extraction as probe_clip, from report text already at hand instead of a new ffprobe
// run.
Result<ClipInfo> clip_info_from_report(std::string_view report, const std::string& path) {
    auto parsed = parse_report(report);
    if (!parsed) return parsed.failure();
    return clip_info_from(*parsed, path);
}

Result<AudioInfo> audio_info_from_report(std::string_view report, const std::string& path) {
    auto parsed = parse_report(report);
    if (!parsed) return parsed.failure();
    return audio_info_from(*parsed, path);
}

// A failure to run or parse ffprobe's output is returned unchanged before any stream is examined.
Result<ClipInfo> probe_clip(const std::filesystem::path& ffprobe_path, const std::string& path) {
    auto report = read_report(ffprobe_path, path);
    if (!report) return report.failure();
    return clip_info_from(*report, path);
}

Result<AudioInfo> probe_audio(const std::filesystem::path& ffprobe_path, const std::string& path) {
    auto report = read_report(ffprobe_path, path);
    if (!report) return report.failure();
    return audio_info_from(*report, path);
}

}  // namespace montavo::ffmpeg
