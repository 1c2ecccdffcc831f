// The render's command line and the supervision of ffmpeg, with tiny fake tools standing in
// for ffmpeg where the real one cannot show a case.
#include "ffmpeg/concat.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo::ffmpeg {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_fake_tool;

// three_decimals rounds exact binary halves to even: 0.0625 gives 0.062 and 0.1875 gives 0.188.
// shortest_decimal prints the shortest text that gives back the value, never using an exponent, so
// 1e-7 and 1e16 are written out in full.
TEST(NumberForms, ThreeDecimalsAndShortest) {
    const std::pair<double, const char*> fixed[] = {
        {1.5, "1.500"}, {0, "0.000"}, {0.0625, "0.062"}, {0.1875, "0.188"}, {3.25, "3.250"}, {12.3456, "12.346"},
    };
    for (const auto& [value, text] : fixed) EXPECT_EQ(three_decimals(value), text) << value;
    const std::pair<double, const char*> shortest[] = {
        {1, "1"},        {0.7, "0.7"},   {0.07, "0.07"}, {10.5, "10.5"},         {0, "0"},
        {70 / 100.0, "0.7"}, {2.5, "2.5"}, {1e-7, "0.0000001"}, {1e16, "10000000000000000"},
    };
    for (const auto& [value, text] : shortest) EXPECT_EQ(shortest_decimal(value), text) << value;
}

// The arguments are reordered into ClipMeta's field order, where the optional trim start comes
// first.
ClipMeta clip(std::string path, double duration, bool has_audio = true, std::optional<double> trim_start = {}) {
    return ClipMeta{trim_start, std::move(path), duration, has_audio};
}

// The volumes are percentages. The graphs below divide them by 100, so music 30 and original 70
// become volume=0.3 and volume=0.7.
AudioSettings music(std::optional<std::string> path, std::uint32_t music_volume, std::uint32_t original_volume,
                    bool fade_out, MusicBehavior behavior) {
    return AudioSettings{std::move(path), music_volume, original_volume, fade_out, behavior};
}

// This is the fixed tail of every render: both graph outputs mapped, H.264 at CRF 23 with the fast
// preset, AAC at 44100 Hz in two channels, and -y to overwrite.
const std::vector<std::string> kEncoding = {"-map", "[vout]", "-map", "[aout]", "-c:v", "libx264", "-crf", "23",
                                            "-preset", "fast", "-c:a", "aac", "-ar", "44100", "-ac", "2", "-y"};

// Builds the expected full argument list: the inputs, then -filter_complex and the graph, the
// encoding tail, and the output path last.
std::vector<std::string> with_tail(std::vector<std::string> head, const std::string& graph, const std::string& out) {
    head.insert(head.end(), {"-filter_complex", graph});
    head.insert(head.end(), kEncoding.begin(), kEncoding.end());
    head.push_back(out);
    return head;
}

// One clip in cover mode is scaled up and cropped, and as the only clip it passes through null
// instead of concat. The music input is looped, and amix lasts as long as the first input. The
// fade starts at 12.5 - 2 = 10.5 seconds and runs for 2.
TEST(RenderCommand, TheWorkedExampleByteForByte) {
    const auto args = build_render_args({clip("/c/a b.mp4", 12.5)}, "/out/ad_0001.mp4", 1080, 1920, ScaleMode::Cover,
                                        music("/m/song.mp3", 30, 70, true, MusicBehavior::Loop));
    const std::string graph =
        "[0:v]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,setsar=1,fps=30,format=yuv420p[v0];"
        "[0:a]aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo[a0];[v0]null[vout];"
        "[a0]volume=0.7[aclip];[1:a]volume=0.3[amusic];[aclip][amusic]amix=inputs=2:duration=first[amixed];"
        "[amixed]afade=t=out:st=10.5:d=2[aout]";
    EXPECT_EQ(args, with_tail({"-i", "/c/a b.mp4", "-stream_loop", "-1", "-i", "/m/song.mp3"}, graph,
                              "/out/ad_0001.mp4"));
}

// A trim start puts -ss with it and -t with the clip's duration before that clip's -i. A start of
// 0.0 and a duration of 0 still emit both. A clip without a trim start gets a bare -i.
TEST(RenderCommand, InputsCarryTheirTrims) {
    const auto args = build_render_args(
        {clip("/a.mp4", 3.25, true, 1.5), clip("/b.mp4", 4, true, 0.0), clip("/c.mp4", 0, true, 5.0),
         clip("/d.mp4", 7)},
        "out.mov", 640, 360, ScaleMode::Fit, std::nullopt);
    const std::vector<std::string> inputs = {"-ss", "1.500", "-t", "3.250", "-i", "/a.mp4",
                                             "-ss", "0.000", "-t", "4.000", "-i", "/b.mp4",
                                             "-ss", "5.000", "-t", "0.000", "-i", "/c.mp4", "-i", "/d.mp4"};
    ASSERT_GE(args.size(), inputs.size());
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + inputs.size()), inputs);
    EXPECT_EQ(args[inputs.size()], "-filter_complex");
    EXPECT_EQ(args.back(), "out.mov");
}

// The music is the input after the clips, here number 3, so the graph reads [3:a]. Only Loop adds
// -stream_loop -1, and only Trim ends the mix at the shortest input instead of the first.
TEST(RenderCommand, MusicInputFollowsTheClipsAndLoopsOnlyForLoop) {
    const std::vector<ClipMeta> three = {clip("/a", 1), clip("/b", 1), clip("/c", 1)};
    struct Case {
        MusicBehavior behavior;
        std::vector<std::string> music_inputs;
        const char* mix;
    };
    const Case cases[] = {
        {MusicBehavior::Loop, {"-stream_loop", "-1", "-i", "/m.wav"}, "duration=first"},
        {MusicBehavior::PlayOnce, {"-i", "/m.wav"}, "duration=first"},
        {MusicBehavior::Trim, {"-i", "/m.wav"}, "duration=shortest"},
    };
    for (const auto& c : cases) {
        const auto args = build_render_args(three, "o.mp4", 160, 120, ScaleMode::Fit,
                                            music("/m.wav", 50, 100, false, c.behavior));
        const std::vector<std::string> expected_inputs = [&] {
            std::vector<std::string> v = {"-i", "/a", "-i", "/b", "-i", "/c"};
            v.insert(v.end(), c.music_inputs.begin(), c.music_inputs.end());
            return v;
        }();
        EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + expected_inputs.size()), expected_inputs);
        // The element at expected_inputs.size() is -filter_complex, so the graph is the element
        // after it.
        const std::string& graph = args[expected_inputs.size() + 1];
        EXPECT_NE(graph.find("[3:a]volume=0.5[amusic]"), std::string::npos) << graph;
        EXPECT_NE(graph.find(c.mix), std::string::npos) << graph;
        // Fade off: the mix passes through unchanged.
        EXPECT_TRUE(graph.ends_with(";[aconcat]volume=1[aclip];[3:a]volume=0.5[amusic];[aclip][amusic]amix=inputs=2:" +
                                    std::string(c.mix) + "[amixed];[amixed]anull[aout]"))
            << graph;
    }
}

TEST(FilterGraph, ChainsForEachShapeOfRequest) {
    struct Case {
        const char* name;
        std::vector<ClipMeta> clips;
        ScaleMode mode;
        std::optional<AudioSettings> audio;
        std::string graph;
    };
    const std::string fit0 =
        "[0:v]scale=160:120:force_original_aspect_ratio=decrease,pad=160:120:(ow-iw)/2:(oh-ih)/2:black,setsar=1,"
        "fps=30,format=yuv420p[v0]";
    // Fit mode scales down and pads with black to centre the picture. Every video is also set to
    // square pixels, 30 fps and yuv420p.
    const auto fit = [](int i) {
        return fmt::format("[{0}:v]scale=160:120:force_original_aspect_ratio=decrease,pad=160:120:(ow-iw)/2:(oh-ih)/2:"
                           "black,setsar=1,fps=30,format=yuv420p[v{0}]",
                           i);
    };
    // Every clip's audio is normalised to float planar samples at 44100 Hz stereo before concat.
    const auto sound = [](int i) {
        return fmt::format("[{0}:a]aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo[a{0}]", i);
    };
    // Without settings, the concatenated audio goes through volume=1 straight to aout. A clip
    // without audio gets anullsrc silence trimmed to its own duration. Settings without a music
    // path apply only the original volume and no fade. With a total of exactly 2 seconds the fade
    // is replaced by anull even though fade is on.
    const Case cases[] = {
        {"three clips, no settings",
         {clip("/a", 1), clip("/b", 2), clip("/c", 3)},
         ScaleMode::Fit,
         std::nullopt,
         fit(0) + ";" + fit(1) + ";" + fit(2) + ";" + sound(0) + ";" + sound(1) + ";" + sound(2) +
             ";[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[vout][aconcat];[aconcat]volume=1[aout]"},
        {"silent second clip, gain without music",
         {clip("/a", 2), clip("/b", 5, false)},
         ScaleMode::Fit,
         music(std::nullopt, 30, 70, true, MusicBehavior::Loop),
         fit(0) + ";" + fit(1) + ";" + sound(0) +
             ";anullsrc=r=44100:cl=stereo,atrim=duration=5[a1];[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aconcat];"
             "[aconcat]volume=0.7[aout]"},
        {"one silent clip",
         {clip("/a", 1.25, false)},
         ScaleMode::Fit,
         music(std::nullopt, 0, 0, false, MusicBehavior::Trim),
         fit0 + ";anullsrc=r=44100:cl=stereo,atrim=duration=1.25[a0];[v0]null[vout];[a0]volume=0[aout]"},
        {"fade with a total of exactly 2 seconds",
         {clip("/a", 1), clip("/b", 1)},
         ScaleMode::Fit,
         music("", 100, 100, true, MusicBehavior::PlayOnce),
         fit(0) + ";" + fit(1) + ";" + sound(0) + ";" + sound(1) +
             ";[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aconcat];[aconcat]volume=1[aclip];[2:a]volume=1[amusic];"
             "[aclip][amusic]amix=inputs=2:duration=first[amixed];[amixed]anull[aout]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build_filter_graph(c.clips, 160, 120, c.mode, c.audio), c.graph) << c.name;
    }
}

// Lines split only at line feeds, and a carriage return directly before one is dropped, so
// "a\r\r\n" keeps one. Other carriage returns stay inside their line. A final line feed ends the
// last line rather than opening an empty one, and the last count lines are kept.
TEST(LastLines, SplitsAtLineFeedsOnly) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string tail;
    };
    std::string lines25;
    for (int i = 1; i <= 25; ++i) lines25 += fmt::format("line {}\n", i);
    const Case cases[] = {
        {"", 10, ""},
        {"\n", 10, ""},
        {"a\nb\nc\n", 10, "a\nb\nc"},
        {"a\r\nb\r\nc", 10, "a\nb\nc"},
        {"frame=1\rframe=2\rframe=3\nerror\n", 10, "frame=1\rframe=2\rframe=3\nerror"},
        {"a\n\nb\n\n", 10, "a\n\nb\n"},
        {"a\r\r\n", 10, "a\r"},
        {lines25, 10, "line 16\nline 17\nline 18\nline 19\nline 20\nline 21\nline 22\nline 23\nline 24\nline 25"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 5, "8\n9\n10\n11\n12"},
    };
    for (const auto& c : cases) EXPECT_EQ(last_lines(c.text, c.count), c.tail) << c.text;
}

// A stand-in for ffmpeg: the body runs with "$out" set to the last argument (the output path).
fs::path fake_ffmpeg(const TempDir& dir, std::string_view body) {
    // A for loop without a word list walks the script's positional arguments, so out ends holding
    // the last one.
    return write_fake_tool(dir / "ffmpeg", fmt::format("for a; do out=$a; done\n{}", body));
}

// Writes a small placeholder, so a later check can tell whether a step deleted the file or left
// it.
void touch(const fs::path& path) { std::ofstream(path) << "old"; }

// The error is "ffmpeg failed (exit <status>):" followed by the last ten stderr lines. Stderr that
// is not valid UTF-8 leaves nothing after the colon, and a signal shows its number and name. Four
// million carriage returns stay in one line because only line feeds split lines.
TEST(RunFfmpeg, FailureTextsCarryTheStatusAndTheLastTenLines) {
    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"25 lines, code 1",
         "i=1; while [ $i -le 25 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit 1",
         "ffmpeg failed (exit exit status: 1):\nline 16\nline 17\nline 18\nline 19\nline 20\nline 21\nline 22\n"
         "line 23\nline 24\nline 25"},
        {"three CRLF lines", "printf 'a\\r\\nb\\r\\nc\\r\\n' >&2; exit 2", "ffmpeg failed (exit exit status: 2):\na\nb\nc"},
        {"no error output", "exit 1", "ffmpeg failed (exit exit status: 1):\n"},
        {"invalid UTF-8", "printf 'bad \\377 byte\\n' >&2; exit 1", "ffmpeg failed (exit exit status: 1):\n"},
        {"killed from outside", "echo dying >&2; kill -9 $$", "ffmpeg failed (exit signal: 9 (SIGKILL)):\ndying"},
        {"much progress before failing",
         "head -c 4000000 /dev/zero | tr '\\0' '\\r' >&2; echo last >&2; exit 1",
         "ffmpeg failed (exit exit status: 1):\n" + std::string(4000000, '\r') + "last"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The tool first creates an empty output, so the check below shows that a failed render
        // removes it.
        const auto tool = fake_ffmpeg(dir, ": > \"$out\"\n" + c.body);
        const auto out = dir / "out.mp4";
        auto result = run_ffmpeg(tool, {"-i", "x", out.string()}, out);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
        // After each failure, no child process is left behind.
        EXPECT_FALSE(test::has_child_processes()) << c.name;
    }
}

TEST(RunFfmpeg, SuccessKeepsTheOutput) {
    TempDir dir;
    const auto tool = fake_ffmpeg(dir, "echo done > \"$out\"; echo 'progress' >&2");
    const auto out = dir / "out.mp4";
    auto result = run_ffmpeg(tool, {out.string()}, out);
    EXPECT_TRUE(result) << result.error();
    EXPECT_TRUE(fs::exists(out));
}

TEST(RunFfmpeg, AFlagAlreadySetKillsAtTheFirstPoll) {
    TempDir dir;
    // exec makes sleep itself the child process. The kill at the first poll then ends the process
    // doing the 30-second wait, and no grandchild stays behind.
    const auto tool = fake_ffmpeg(dir, ": > \"$out\"; exec sleep 30");
    const auto out = dir / "out.mp4";
    std::atomic<bool> cancel{true};
    auto result = run_ffmpeg(tool, {out.string()}, out, &cancel);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Generation cancelled");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(test::has_child_processes());
}

TEST(RunFfmpeg, AFlagSetWhileRunningStopsTheRender) {
    TempDir dir;
    // The loop never ends on its own, so only the canceller flipping the flag after 300 ms can
    // stop this render.
    const auto tool = fake_ffmpeg(dir, ": > \"$out\"; while :; do echo 'frame' >&2; sleep 0.01; done");
    const auto out = dir / "out.mp4";
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    auto result = run_ffmpeg(tool, {out.string()}, out, &cancel);
    // The join comes before the ASSERT, because an early return with a joinable std::thread would
    // call std::terminate.
    canceller.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Generation cancelled");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(test::has_child_processes());
}

// A spawn failure reports the system error text. It leaves an existing file at the output path in
// place, unlike the failed renders above, which remove it.
TEST(RunFfmpeg, AToolThatCannotStartLeavesAnOlderFileAlone) {
    TempDir dir;
    const auto out = dir / "out.mp4";
    touch(out);
    auto result = run_ffmpeg(dir / "missing-ffmpeg", {out.string()}, out);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to spawn ffmpeg: No such file or directory");
    EXPECT_TRUE(fs::exists(out));
}

// The empty list is refused before the output's parent folder is created.
TEST(ConcatenateClips, RefusesAnEmptyListBeforeTouchingAnything) {
    TempDir dir;
    const auto out = dir / "sub" / "out.mp4";
    auto result = concatenate_clips(test::kFfmpeg, {}, out, 160, 120, ScaleMode::Fit, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No clips to concatenate");
    EXPECT_FALSE(fs::exists(dir / "sub"));
}

// Missing parent folders are created. When a path component is a regular file, the error gives a
// reason after its fixed prefix.
TEST(ConcatenateClips, CreatesTheOutputFoldersOrSaysWhyNot) {
    TempDir dir;
    const auto tool = fake_ffmpeg(dir, "echo rendered > \"$out\"");
    const auto nested = dir / "a" / "b" / "out.mp4";
    auto made = concatenate_clips(tool, {clip("/x.mp4", 1)}, nested, 160, 120, ScaleMode::Fit, std::nullopt);
    EXPECT_TRUE(made) << made.error();
    EXPECT_TRUE(fs::exists(nested));

    touch(dir / "file");
    auto blocked =
        concatenate_clips(tool, {clip("/x.mp4", 1)}, dir / "file" / "out.mp4", 160, 120, ScaleMode::Fit, std::nullopt);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("Failed to create output directory: ")) << blocked.error();
    EXPECT_GT(blocked.error().size(), std::string("Failed to create output directory: ").size());
}

}  // namespace
}  // namespace montavo::ffmpeg
