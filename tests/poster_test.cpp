// Poster embedding, clip thumbnails and the version query, with the real ffmpeg and with fake
// ones for the failures the real tool cannot be made to show.
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/thumbnail.h"
#include "commands/version.h"
#include "ffmpeg/poster.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo {
namespace {

namespace fs = std::filesystem;
using test::kFfmpeg;
using test::put;
using test::slurp;
using test::TempDir;
using test::write_fake_tool;

// A stand-in for ffmpeg that logs its arguments one per line into "args" beside it, writes
// "$out" (its last argument) and then runs `body`.
fs::path fake_ffmpeg(const TempDir& dir, std::string_view body) {
    // The argument log is truncated on every run, and "$out" is written before `body` runs, so
    // even a script that then fails or is killed leaves an output file behind; that is what lets
    // the failure cases check that embed_thumbnail removes its temporary file.
    return write_fake_tool(dir / "ffmpeg", fmt::format(R"(for a; do out=$a; printf '%s\n' "$a"; done > "{}"
echo new > "$out"
{})",
                                                       (dir / "args").string(), body));
}

// The .mkv name shows that the container does not follow the extension: the file keeps its name
// but probes as mp4, with the clip's two streams followed by the poster at index 2 as an attached
// mjpeg picture.
TEST(EmbedThumbnail, AttachesThePosterAndAlwaysWritesMp4) {
    TempDir dir;
    const auto poster = test::make_image(dir / "poster.png", 64, 48);
    for (const char* name : {"ad_0001.mp4", "ad_0002.mkv"}) {
        SCOPED_TRACE(name);
        const auto video = test::make_clip(dir / name);
        auto result = ffmpeg::embed_thumbnail(kFfmpeg, video, poster);
        ASSERT_TRUE(result) << result.error();
        const auto facts = test::probe_facts(video);
        EXPECT_NE(facts.format_name.find("mp4"), std::string::npos) << facts.format_name;
        ASSERT_EQ(facts.streams.size(), 3u);
        EXPECT_EQ(facts.first("video")->codec_name, "h264");
        EXPECT_EQ(facts.streams[2].codec_name, "mjpeg");
        EXPECT_TRUE(facts.streams[2].attached_pic);
        EXPECT_FALSE(fs::exists(fs::path(video.string() + ".tmp.mp4")));
    }
}

TEST(EmbedThumbnail, RunsOnATemporaryFileAndRenamesIt) {
    TempDir dir;
    const auto tool = fake_ffmpeg(dir, "exit 0");
    const auto video = dir / "ad_0001.mp4";
    put(video, "old");
    // The space in the poster path must survive as a single argument, which the log shows as one
    // line.
    auto result = ffmpeg::embed_thumbnail(tool, video, "/p/poster 1.png");
    ASSERT_TRUE(result) << result.error();
    // Expected order: both inputs, each input mapped whole, every stream copied except the second
    // video stream (the poster), which is re-encoded to mjpeg and flagged attached_pic, then -y
    // and the temporary output, the video's full path plus ".tmp.mp4".
    EXPECT_EQ(slurp(dir / "args"),
              fmt::format("-i\n{0}\n-i\n/p/poster 1.png\n-map\n0\n-map\n1\n-c\ncopy\n-c:v:1\nmjpeg\n"
                          "-disposition:v:1\nattached_pic\n-y\n{0}.tmp.mp4\n",
                          video.string()));
    // The script wrote "new\n" only to the temporary file, so finding it in the video shows that
    // the rename replaced the original.
    EXPECT_EQ(slurp(video), "new\n");
    EXPECT_FALSE(fs::exists(dir / "ad_0001.mp4.tmp.mp4"));
}

// The expected messages show how the error output is cut down: only its last five lines are kept
// (e8 to e12 of twelve), line ends including "\r\n" are dropped, a byte that is not UTF-8 becomes
// the replacement character, and a killed tool with no output leaves just the prefix.
TEST(EmbedThumbnail, FailuresLeaveTheVideoAsItWas) {
    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"12 lines", "i=1; while [ $i -le 12 ]; do echo \"e$i\" >&2; i=$((i+1)); done; exit 1",
         "ffmpeg thumbnail embed failed: e8\ne9\ne10\ne11\ne12"},
        {"2 lines, one not UTF-8", "printf 'first\\r\\nbad \\377\\n' >&2; exit 1",
         "ffmpeg thumbnail embed failed: first\nbad \xEF\xBF\xBD"},
        {"killed", "kill -9 $$", "ffmpeg thumbnail embed failed: "},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so the log and temporary file of one case cannot satisfy
        // the checks of the next.
        TempDir dir;
        const auto video = dir / "v.mov";
        put(video, "old");
        auto result = ffmpeg::embed_thumbnail(fake_ffmpeg(dir, c.body), video, "poster.png");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_EQ(slurp(video), "old") << c.name;
        EXPECT_FALSE(fs::exists(dir / "v.mov.tmp.mp4")) << c.name;
    }
}

TEST(EmbedThumbnail, StartAndRenameFailures) {
    TempDir dir;
    auto missing = ffmpeg::embed_thumbnail(dir / "absent", dir / "v.mp4", "p.png");
    ASSERT_FALSE(missing);
    // The system's reason follows a fixed prefix, and the video need not exist for this failure.
    EXPECT_EQ(missing.error(), "Failed to spawn ffmpeg for thumbnail: No such file or directory");

    // A folder in the video's place cannot be replaced by a file.
    const auto video = dir / "v.mp4";
    fs::create_directories(video / "inside");
    auto blocked = ffmpeg::embed_thumbnail(fake_ffmpeg(dir, "exit 0"), video, "p.png");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("Failed to replace video with thumbnailed version: ")) << blocked.error();
    EXPECT_TRUE(fs::is_directory(video));
    // Unlike a failed run, a failed rename leaves the temporary file in place beside the untouched
    // folder.
    EXPECT_TRUE(fs::exists(dir / "v.mp4.tmp.mp4"));
}

// Both clips come out 320 wide with their ratio kept and an even height: 160x120 gives 240, and
// 90x160 gives 160*320/90 = 568.9, which ends as the even 568. Missing folders in the output path
// are created, and the result is that path.
TEST(GenerateThumbnail, FirstFrame320WideIntoNewFolders) {
    TempDir dir;
    const AppState state{kFfmpeg, test::kFfprobe};
    struct Case {
        test::ClipOptions clip;
        int height;
    };
    const Case cases[] = {{{.width = 160, .height = 120}, 240}, {{.width = 90, .height = 160, .audio = false}, 568}};
    for (const auto& c : cases) {
        const auto clip = test::make_clip(dir / fmt::format("clip{}.mp4", c.height), c.clip);
        const std::string out = (dir / "thumbs" / "deep" / fmt::format("clip_{}.jpg", c.height)).string();
        auto result = commands::generate_thumbnail(state, clip.string(), out);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, out);
        const auto facts = test::probe_facts(out);
        ASSERT_EQ(facts.streams.size(), 1u);
        EXPECT_EQ(facts.streams[0].codec_name, "mjpeg");
        EXPECT_EQ(facts.streams[0].width, 320);
        EXPECT_EQ(facts.streams[0].height, c.height);
    }
}

// Unlike embed_thumbnail, these errors keep the tool's entire error output, trailing newline
// included, and replace only the bytes that are not UTF-8.
TEST(GenerateThumbnail, FailuresCarryTheWholeErrorOutput) {
    TempDir dir;
    const AppState real{kFfmpeg, test::kFfprobe};
    auto missing_clip = commands::generate_thumbnail(real, (dir / "absent.mp4").string(), (dir / "t.jpg").string());
    ASSERT_FALSE(missing_clip);
    EXPECT_TRUE(missing_clip.error().starts_with("Thumbnail generation failed: ")) << missing_clip.error();
    EXPECT_TRUE(missing_clip.error().ends_with("No such file or directory\n")) << missing_clip.error();

    const AppState fake{fake_ffmpeg(dir, R"(printf 'one\ntwo \377\n' >&2; exit 1)"), test::kFfprobe};
    const std::string thumb = (dir / "t.jpg").string();
    auto failed = commands::generate_thumbnail(fake, "in put.mp4", thumb);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Thumbnail generation failed: one\ntwo \xEF\xBF\xBD\n");
    // One input, scaled to 320 wide with an even height taken from the ratio, a single frame at
    // quality setting 5, and the output overwritten without asking.
    EXPECT_EQ(slurp(dir / "args"), "-i\nin put.mp4\n-vf\nscale=320:-2\n-vframes\n1\n-q:v\n5\n-y\n" + thumb + "\n");
    // Nothing is removed after a failure: whatever ffmpeg wrote stays.
    EXPECT_TRUE(fs::exists(thumb));

    const AppState absent{dir / "absent", test::kFfprobe};
    auto not_started = commands::generate_thumbnail(absent, "in.mp4", (dir / "t.jpg").string());
    ASSERT_FALSE(not_started);
    EXPECT_EQ(not_started.error(), "Failed to spawn ffmpeg for thumbnail: No such file or directory");

    put(dir / "file", "x");
    // A regular file in the output's chain of parent folders makes creating the folders fail.
    auto no_folder = commands::generate_thumbnail(real, "in.mp4", (dir / "file" / "sub" / "t.jpg").string());
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().starts_with("Failed to create thumbnail directory: ")) << no_folder.error();
}

// The version is the first word after the exact, case-sensitive prefix "ffmpeg version " at the
// very start. Blanks before the word are skipped, including the two bytes of the third case, and
// the word ends at a space, tab or line end. Bytes that are not UTF-8 are replaced, and a prefix
// with no word on its first line yields "unknown".
TEST(FfmpegVersion, FirstWordAfterThePrefix) {
    const std::pair<std::string, const char*> cases[] = {
        {"ffmpeg version 7.1 Copyright (c) 2000-2024\nbuilt with gcc\n", "7.1"},
        {"ffmpeg version    7.1\tmore", "7.1"},
        {"ffmpeg version \t\xC2\xA0n7.0-static https://x\r\nnext", "n7.0-static"},
        {"ffmpeg version 6.0\r\n", "6.0"},
        {"ffmpeg version \xFF\xFE rest", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"ffmpeg version ", "unknown"},
        {"ffmpeg version   \n7.1", "unknown"},
        {"ffmpeg version\n", "unknown"},
        {"FFmpeg version 7.1", "unknown"},
        {"\nffmpeg version 7.1", "unknown"},
        {"", "unknown"},
    };
    for (const auto& [output, version] : cases) EXPECT_EQ(commands::version_from_output(output), version) << output;
}

TEST(FfmpegVersion, AsQueriedFromTheTool) {
    TempDir dir;
    const std::string real = commands::get_ffmpeg_version(AppState{kFfmpeg, test::kFfprobe});
    auto first_line = platform::run_captured(kFfmpeg, {"-version"});
    ASSERT_TRUE(first_line);
    // The version is read from standard output, whose first line must begin with the prefix, the
    // version and a space.
    EXPECT_TRUE(first_line->stdout_bytes.starts_with("ffmpeg version " + real + " ")) << real;

    EXPECT_EQ(commands::get_ffmpeg_version(AppState{dir / "absent", {}}), "not found");
    // A non-zero exit gives "not found" even when the output names a version, while a successful
    // run that prints nothing gives "unknown".
    EXPECT_EQ(commands::get_ffmpeg_version(AppState{write_fake_tool(dir / "failing", "echo 'ffmpeg version 1'; exit 1"), {}}),
              "not found");
    EXPECT_EQ(commands::get_ffmpeg_version(AppState{write_fake_tool(dir / "mute", "exit 0"), {}}), "unknown");
}

}  // namespace
}  // namespace montavo
