/*
 * Checks how ffprobe's JSON report becomes ClipInfo and AudioInfo. It covers the field readers
 * parse_rate, read_number and read_u32, and the report readers on hand-written JSON built by
 * report(). It runs probe_clip and probe_audio against scripted tools to check arguments and
 * failures, and runs get_clip_info and get_audio_info on clips and a tone made by the real tools.
 * expect_reading lets each report case hold either the expected info or the exact error text.
 */
#include "ffmpeg/probe.h"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/clip_info.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo::ffmpeg {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A report case reads as `c.info` when `c.error` is empty, else fails with exactly that text.
template <typename T, typename Case>
void expect_reading(const Result<T>& result, const Case& c) {
    // An empty error selects success, so failing cases leave info at its default, and that value
    // is never compared.
    if (c.error.empty()) {
        ASSERT_TRUE(result) << c.name << ": " << result.error();
        EXPECT_EQ(*result, c.info) << c.name;
    } else {
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

// A rate is the numerator divided by the denominator. When what follows the slash cannot be read,
// the numerator stands alone ("30/" gives 30, "1/2/3" gives 1). An unreadable numerator, a
// negative quotient, a zero, nan or inf denominator, or a leading blank gives 0.
TEST(ParseRate, ReadsFractionsAndPlainNumbers) {
    const std::pair<const char*, double> cases[] = {
        {"30000/1001", 29.97002997002997}, {"24000/1001", 23.976023976023978}, {"25/1", 25}, {"25", 25},
        {"0/0", 0}, {"5/-1", 0}, {"30/", 30}, {"/2", 0}, {"1/2/3", 1}, {"abc", 0}, {"", 0}, {"0/1", 0},
        {"1/nan", 0}, {"1/inf", 0}, {" 25/1", 0},
    };
    for (const auto& [text, rate] : cases) EXPECT_EQ(parse_rate(text), rate) << text;
}

// The whole text must be one decimal number with an optional sign, dot and exponent, or an
// infinity word in any letter case. Values past the double range become infinities or zero.
// Blanks, hex, commas, "N/A", partial words and non-ASCII characters are refused.
TEST(ReadNumber, AcceptsOnlyAWholeDecimalNumber) {
    const std::pair<const char*, double> readable[] = {
        {"10.010000", 10.01}, {"+1.5", 1.5}, {"-2", -2}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"1E-2", 0.01},
        {"-0", -0.0}, {"007", 7}, {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0}, {"0.0e99999", 0},
        {"inf", INFINITY}, {"-Infinity", -INFINITY}, {"+INF", INFINITY},
    };
    for (const auto& [text, value] : readable) {
        auto read = read_number(text);
        ASSERT_TRUE(read.has_value()) << text;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the "-0" case only shows that it reads as
        // zero.
        EXPECT_EQ(*read, value) << text;
    }
    // "NaN" is accepted; value_or(0) makes a refusal fail this check, since 0 is not NaN.
    EXPECT_TRUE(std::isnan(read_number("NaN").value_or(0)));
    for (const char* text : {"", " 1", "1 ", "1.2.3", "e5", "1e", "1e+", ".", "+", "-", "0x10", "nan(1)", "N/A",
                             "infinit", "1,5", "+-1", "١"}) {
        EXPECT_FALSE(read_number(text).has_value()) << text;
    }
}

// Only plain digits with at most one leading plus are read, up to 4294967295, the largest 32-bit
// value; one more overflows to nullopt rather than wrapping.
TEST(ReadU32, DigitsWithAnOptionalPlusOnly) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"48000", 48000u}, {"+44100", 44100u}, {"4294967295", 4294967295u}, {"0", 0u},
        {"4294967296", std::nullopt}, {" 44100", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"1.0", std::nullopt}, {"++1", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(read_u32(text), value) << text;
}

// The default format object carries the string duration "10.010000", which the cases expect as
// 10.01.
std::string report(std::string streams, std::string format = R"({"duration": "10.010000"})") {
    return fmt::format(R"({{"streams": {}, "format": {}}})", streams, format);
}

// The first stream whose codec_type is exactly "video" is used, and entries that are not objects
// are skipped. Width and height must be non-negative JSON integers that fit in 32 bits, and width
// is checked first. A codec name, rate or duration of the wrong JSON type falls back to "unknown"
// or 0. The format's duration string wins; the video stream's is used only when the format's is
// "N/A" or the format object is absent.
TEST(ClipReport, ReadsMembersOnlyWithTheirRequiredTypes) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: the probe succeeds
        ClipInfo info;
    };
    const std::string video = R"({"codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
                                  "avg_frame_rate": "30000/1001", "duration": "4.5"})";
    // has_audio is set by a stream typed exactly "audio" wherever it stands, before or after the
    // video.
    const Case cases[] = {
        {"plain", report("[" + video + "]"), "", {"p", 10.01, 1920, 1080, 29.97002997002997, "h264", false}},
        {"audio first", report(R"([{"codec_type": "audio"}, )" + video + "]"), "",
         {"p", 10.01, 1920, 1080, 29.97002997002997, "h264", true}},
        {"two videos", report("[" + video + R"(, {"codec_type": "video", "width": 2, "height": 2}])"), "",
         {"p", 10.01, 1920, 1080, 29.97002997002997, "h264", false}},
        {"optional members absent", report(R"([{"codec_type": "video", "width": 2, "height": 4}])", "{}"), "",
         {"p", 0, 2, 4, 0, "unknown", false}},
        {"ill-typed optionals", report(R"([{"codec_type": "video", "width": 2, "height": 4, "codec_name": 7,
              "avg_frame_rate": 30, "duration": 3.5}, 5, "audio", {"codec_type": "Audio"}])",
                                       R"({"duration": 10.0})"),
         "", {"p", 0, 2, 4, 0, "unknown", false}},
        {"format N/A falls back to the stream",
         report("[" + video + "]", R"({"duration": "N/A"})"), "", {"p", 4.5, 1920, 1080, 29.97002997002997, "h264", false}},
        {"no format object", R"({"streams": [)" + video + "]}", "", {"p", 4.5, 1920, 1080, 29.97002997002997, "h264", false}},
        {"rate 0/0", report(R"([{"codec_type": "video", "width": 1, "height": 1, "avg_frame_rate": "0/0"}])"), "",
         {"p", 10.01, 1, 1, 0, "unknown", false}},
        {"width as float", report(R"([{"codec_type": "video", "width": 1920.0, "height": 1080}])"), "Missing video width", {}},
        {"width as string", report(R"([{"codec_type": "video", "width": "1920", "height": 1080}])"), "Missing video width", {}},
        {"width negative", report(R"([{"codec_type": "video", "width": -1, "height": 1080}])"), "Missing video width", {}},
        {"width too large", report(R"([{"codec_type": "video", "width": 4294967296, "height": 1}])"), "Missing video width", {}},
        {"both missing", report(R"([{"codec_type": "video"}])"), "Missing video width", {}},
        {"height missing", report(R"([{"codec_type": "video", "width": 1}])"), "Missing video height", {}},
        {"empty streams", report("[]"), "No video stream found", {}},
        {"audio only", report(R"([{"codec_type": "audio"}])"), "No video stream found", {}},
        {"type case matters", report(R"([{"codec_type": "Video", "width": 1, "height": 1}])"), "No video stream found", {}},
        {"streams null", report("null"), "No streams in ffprobe output", {}},
        {"streams absent", "{}", "No streams in ffprobe output", {}},
        {"not an object", "[1, 2]", "No streams in ffprobe output", {}},
    };
    for (const auto& c : cases) expect_reading(clip_info_from_report(c.text, "p"), c);
    // Text after the JSON value is refused as a parse failure rather than ignored.
    auto garbage = clip_info_from_report("{} trailing", "p");
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().starts_with("Failed to parse ffprobe output: ")) << garbage.error();
}

// The first stream typed "audio" is read. Its sample rate counts only as a string that read_u32
// accepts, and its channel count only as a JSON number; otherwise each is 0. The duration again
// prefers the format, then the stream, then 0.
TEST(AudioReport, ReadsTheFirstAudioStream) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
        AudioInfo info;
    };
    const Case cases[] = {
        {"plain", report(R"([{"codec_type": "video"}, {"codec_type": "audio", "codec_name": "aac",
              "sample_rate": "48000", "channels": 2}])"), "", {"m", 10.01, "aac", 48000, 2}},
        {"plus sign", report(R"([{"codec_type": "audio", "sample_rate": "+44100"}])"), "", {"m", 10.01, "unknown", 44100, 0}},
        {"rate as number, channels as string",
         report(R"([{"codec_type": "audio", "sample_rate": 48000, "channels": "2"}])"), "", {"m", 10.01, "unknown", 0, 0}},
        {"leading blank", report(R"([{"codec_type": "audio", "sample_rate": " 44100"}])"), "", {"m", 10.01, "unknown", 0, 0}},
        {"stream duration", report(R"([{"codec_type": "audio", "duration": "4.5"}])", "{}"), "", {"m", 4.5, "unknown", 0, 0}},
        {"no duration", report(R"([{"codec_type": "audio"}])", "{}"), "", {"m", 0, "unknown", 0, 0}},
        {"no audio", report(R"([{"codec_type": "video"}])"), "No audio stream found in file", {}},
        {"empty", report("[]"), "No audio stream found in file", {}},
        {"no streams", "{}", "No streams in ffprobe output", {}},
    };
    for (const auto& c : cases) expect_reading(audio_info_from_report(c.text, "m"), c);
}

TEST(ProbeProcess, ArgumentsStatusAndOutputRules) {
    TempDir dir;
    // Prints its arguments to the error output and fails, with one byte that is not UTF-8.
    const auto failing = test::write_fake_tool(dir / "ffprobe-fail", R"(printf '%s|' "$@" >&2; printf '\377' >&2; exit 1)");
    // The path, with a space, a semicolon and a dollar sign, arrives unexpanded as the last of the
    // fixed arguments. The error is the prefix plus the whole error output, with the bad byte
    // replaced.
    auto failed = probe_clip(failing, "my clip;$x.mp4");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "ffprobe failed: -v|quiet|-print_format|json|-show_format|-show_streams|my clip;$x.mp4|\xEF\xBF\xBD");

    const auto silent = test::write_fake_tool(dir / "ffprobe-silent", "exit 0");
    // A successful run with empty output is a parse failure, not an empty report.
    auto empty = probe_audio(silent, "x");
    ASSERT_FALSE(empty);
    EXPECT_TRUE(empty.error().starts_with("Failed to parse ffprobe output: ")) << empty.error();

    const auto killed = test::write_fake_tool(dir / "ffprobe-killed", "kill -9 $$");
    auto signalled = probe_clip(killed, "x");
    ASSERT_FALSE(signalled);
    EXPECT_EQ(signalled.error(), "ffprobe failed: ");

    // A program that cannot be started has its own prefix, distinct from a tool that ran and
    // failed.
    auto missing = probe_clip(dir / "no-ffprobe", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to run ffprobe: No such file or directory");
}

// The second video stream does not change the reported size, and the rate 30000/1001 is compared
// with EXPECT_DOUBLE_EQ because it has no exact double.
TEST(ProbeRealClips, ReportsWhatTheFileHolds) {
    TempDir dir;
    const AppState state{test::kFfmpeg, test::kFfprobe};
    struct Case {
        const char* name;
        test::ClipOptions options;
        std::uint32_t width, height;
        double fps;
        bool has_audio;
    };
    const Case cases[] = {
        {"with sound", {}, 160, 120, 30, true},
        {"silent, odd size, NTSC rate", {.width = 96, .height = 64, .rate = "30000/1001", .audio = false}, 96, 64,
         30000.0 / 1001, false},
        {"sound stored first", {.rate = "25", .audio_first = true}, 160, 120, 25, true},
        {"two pictures", {.width = 128, .height = 96, .second_video = true}, 128, 96, 30, true},
    };
    for (const auto& c : cases) {
        const auto path = test::make_clip(dir / (std::string(c.name) + ".mp4"), c.options);
        auto info = commands::get_clip_info(state, path.string());
        ASSERT_TRUE(info) << c.name << ": " << info.error();
        EXPECT_EQ(info->path, path.string());
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
        EXPECT_DOUBLE_EQ(info->fps, c.fps) << c.name;
        EXPECT_EQ(info->codec, "h264") << c.name;
        EXPECT_EQ(info->has_audio, c.has_audio) << c.name;
        EXPECT_NEAR(info->duration_secs, 1.0, 0.1) << c.name;
    }

    const auto tone = test::make_tone(dir / "music.m4a", 2.0, 48000, 1);
    auto audio = commands::get_audio_info(state, tone.string());
    ASSERT_TRUE(audio) << audio.error();
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sample_rate, 48000u);
    EXPECT_EQ(audio->channels, 1u);
    EXPECT_NEAR(audio->duration_secs, 2.0, 0.1);

    auto not_a_clip = commands::get_clip_info(state, tone.string());
    ASSERT_FALSE(not_a_clip);
    EXPECT_EQ(not_a_clip.error(), "No video stream found");

    const auto silent = test::make_clip(dir / "silent.mp4", {.audio = false});
    auto no_music = commands::get_audio_info(state, silent.string());
    ASSERT_FALSE(no_music);
    EXPECT_EQ(no_music.error(), "No audio stream found in file");

    // An empty path still starts ffprobe, so it fails as a run, not as a start.
    for (const auto& path : {(dir / "absent.mp4").string(), std::string()}) {
        auto absent = commands::get_clip_info(state, path);
        ASSERT_FALSE(absent);
        EXPECT_TRUE(absent.error().starts_with("ffprobe failed: ")) << absent.error();
    }
    // Every probe above must have reaped its ffprobe process.
    EXPECT_FALSE(test::has_child_processes());
}

}  // namespace
}  // namespace montavo::ffmpeg
