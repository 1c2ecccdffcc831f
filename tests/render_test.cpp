// Real renders with the real ffmpeg, each output checked with ffprobe.
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ffmpeg/concat.h"
#include "platform/process.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo::ffmpeg {
namespace {

namespace fs = std::filesystem;
using test::ClipOptions;
using test::kFfmpeg;
using test::MediaFacts;
using test::TempDir;

// The whole suite shares one temporary folder, and each source clip is made in it the first time a
// test asks for it.
class Render : public ::testing::Test {
protected:
    // Each test runs in its own process, so this runs once per test; lazy fixtures then encode
    // only the clips that test uses.
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() {
        // Deleting the TempDir removes the folder together with every fixture made in it.
        delete dir_;
        dir_ = nullptr;
    }

    // Fixtures are made on first use: ctest runs every test in a process of its own.
    static fs::path sound() {
        // The existence check lets later calls in the same process reuse the clip already encoded.
        const auto path = *dir_ / "sound.mp4";
        if (!fs::exists(path)) test::make_clip(path, {.width = 160, .height = 120, .rate = "30", .duration = 1.0});
        return path;
    }
    // Portrait, another rate, no sound: the graph must bring it to the common frame.
    static fs::path silent() {
        const auto path = *dir_ / "silent.mov";
        if (!fs::exists(path)) {
            test::make_clip(path, {.width = 90, .height = 160, .rate = "24000/1001", .duration = 1.5, .audio = false});
        }
        return path;
    }
    static fs::path music() {
        const auto path = *dir_ / "music.m4a";
        // A 0.5 s mono 48 kHz tone, while the output must be 44.1 kHz stereo, so the render has to
        // resample and upmix the music.
        if (!fs::exists(path)) test::make_tone(path, 0.5, 48000, 1);
        return path;
    }

    // Checks the common promises of every output: H.264 yuv420p at 30 fps in the target size,
    // AAC stereo at 44.1 kHz, and the expected length.
    static MediaFacts expect_output(const fs::path& out, int width, int height, double duration) {
        // probe_facts already records a failure when ffprobe cannot read the file.
        MediaFacts facts = test::probe_facts(out);
        const auto* v = facts.first("video");
        const auto* a = facts.first("audio");
        EXPECT_NE(v, nullptr);
        EXPECT_NE(a, nullptr);
        // Returning here avoids dereferencing a missing stream; the EXPECT_NE checks above already
        // recorded the failure.
        if (!v || !a) return facts;
        EXPECT_EQ(v->codec_name, "h264");
        EXPECT_EQ(v->pix_fmt, "yuv420p");
        EXPECT_EQ(v->avg_frame_rate, "30/1");
        EXPECT_EQ(v->width, width);
        EXPECT_EQ(v->height, height);
        EXPECT_EQ(a->codec_name, "aac");
        EXPECT_EQ(a->sample_rate, 44100);
        EXPECT_EQ(a->channels, 2);
        // The expected length is allowed 0.1 s either side, e.g. 2.5 accepts 2.4 to 2.6.
        EXPECT_NEAR(facts.duration, duration, 0.1);
        return facts;
    }

    static ClipMeta meta(const fs::path& path, double duration, bool has_audio,
                         std::optional<double> trim_start = std::nullopt) {
        // The ClipMeta fields are in the order trim start, path, duration, has_audio, where
        // duration is the length used after the trim.
        return ClipMeta{trim_start, path.string(), duration, has_audio};
    }

    static TempDir* dir_;
};

TempDir* Render::dir_ = nullptr;

TEST_F(Render, BothScaleModesJoinClipsOfAnyShape) {
    TempDir out;
    for (const auto mode : {ScaleMode::Fit, ScaleMode::Cover}) {
        const auto path = out / (mode == ScaleMode::Fit ? "fit.mp4" : "cover.mp4");
        // The expected 2.5 s is the 1.0 s clip plus the 1.5 s clip; the 128x96 target differs from
        // both 160x120 and 90x160.
        auto result = concatenate_clips(kFfmpeg, {meta(sound(), 1.0, true), meta(silent(), 1.5, false)}, path, 128, 96,
                                        mode, std::nullopt);
        ASSERT_TRUE(result) << result.error();
        expect_output(path, 128, 96, 2.5);
    }
}

TEST_F(Render, TrimmedClipLastsItsEffectiveDuration) {
    TempDir out;
    const auto path = out / "trimmed.mp4";
    // This starts 0.25 s into the 1.5 s silent clip and keeps 0.5 s. No music is given, yet
    // expect_output still requires an AAC stereo track.
    auto result = concatenate_clips(kFfmpeg, {meta(silent(), 0.5, false, 0.25)}, path, 96, 96, ScaleMode::Cover,
                                    AudioSettings{std::nullopt, 0, 50, true, MusicBehavior::Loop});
    ASSERT_TRUE(result) << result.error();
    expect_output(path, 96, 96, 0.5);
}

// The loudest sample of the output's last `seconds`, in dB (-inf for digital silence).
double tail_peak_db(const fs::path& file, double seconds) {
    // "-sseof -N" starts reading N seconds before the end. volumedetect prints max_volume to
    // stderr, and the null muxer throws the decoded output away.
    auto run = platform::run_captured(kFfmpeg, {"-hide_banner", "-sseof", fmt::format("-{}", seconds), "-i",
                                                file.string(), "-map", "0:a", "-af", "volumedetect", "-f", "null", "-"});
    EXPECT_TRUE(run && run->status.success());
    // Returns 0 when ffmpeg could not run; the EXPECT_TRUE above has already recorded that.
    if (!run) return 0;
    std::smatch m;
    const std::regex max_volume("max_volume: (-?[0-9.]+|-inf) dB");
    if (!std::regex_search(run->stderr_bytes, m, max_volume)) {
        ADD_FAILURE() << run->stderr_bytes;
        return 0;
    }
    // "-inf" becomes -1000 so that digital silence compares below any threshold, e.g.
    // EXPECT_LT(peak, -40.0).
    return m[1] == "-inf" ? -1000.0 : std::stod(m[1]);
}

TEST_F(Render, MusicInEachBehaviourAndTheFade) {
    TempDir out;
    struct Case {
        const char* name;
        MusicBehavior behavior;
        bool fade;
        double audio_length;  // the music (0.5 s) is shorter than the 2.5 s of clips
    };
    // Only "trim" cuts the audio to the 0.5 s of music; loop and play_once keep the audio track at
    // the 2.5 s of the clips.
    const Case cases[] = {
        {"loop", MusicBehavior::Loop, false, 2.5},
        {"play_once", MusicBehavior::PlayOnce, false, 2.5},
        {"trim", MusicBehavior::Trim, false, 0.5},
        {"loop_fade", MusicBehavior::Loop, true, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = out / (std::string(c.name) + ".mp4");
        auto result = concatenate_clips(kFfmpeg, {meta(sound(), 1.0, true), meta(silent(), 1.5, false)}, path, 160, 90,
                                        ScaleMode::Fit, AudioSettings{music().string(), 80, 60, c.fade, c.behavior});
        ASSERT_TRUE(result) << result.error();
        const MediaFacts facts = expect_output(path, 160, 90, 2.5);
        if (const auto* a = facts.first("audio")) {
            EXPECT_NEAR(a->duration, c.audio_length, 0.1);
        }
        // Without the fade the looped tone still sounds at the end; with it the end is silent.
        if (c.behavior == MusicBehavior::Loop) {
            const double peak = tail_peak_db(path, 0.2);
            if (c.fade) {
                // The thresholds of -40 dB and -30 dB leave a 10 dB gap, so a partial fade fails
                // both cases.
                EXPECT_LT(peak, -40.0);
            } else {
                EXPECT_GT(peak, -30.0);
            }
        }
    }
}

TEST_F(Render, ContainerFollowsTheExtension) {
    TempDir out;
    // "deep/er" does not exist beforehand, so the render succeeds only if the missing parent
    // folders are created.
    const auto path = out / "deep" / "er" / "clip.mkv";
    auto result = concatenate_clips(kFfmpeg, {meta(sound(), 1.0, true)}, path, 64, 48, ScaleMode::Fit, std::nullopt);
    ASSERT_TRUE(result) << result.error();
    // ffprobe reports a list of names for Matroska files, so the check looks for "matroska" within
    // it.
    EXPECT_NE(test::probe_facts(path).format_name.find("matroska"), std::string::npos);
}

TEST_F(Render, RealFailuresNameTheExitAndRemoveTheOutput) {
    TempDir out;
    const auto path = out / "broken.mp4";
    // The input file does not exist, so ffmpeg itself exits with status 1.
    auto missing = concatenate_clips(kFfmpeg, {meta(out / "absent.mp4", 1.0, true)}, path, 64, 48, ScaleMode::Fit,
                                     std::nullopt);
    ASSERT_FALSE(missing);
    // The error text begins with a fixed prefix and then carries ffmpeg's own messages, which is
    // why the system error can be found in it.
    EXPECT_TRUE(missing.error().starts_with("ffmpeg failed (exit exit status: 1):\n")) << missing.error();
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();

    // A sound file has no picture for the graph's "[0:v]".
    auto no_picture =
        concatenate_clips(kFfmpeg, {meta(music(), 0.5, true)}, path, 64, 48, ScaleMode::Fit, std::nullopt);
    ASSERT_FALSE(no_picture);
    EXPECT_TRUE(no_picture.error().starts_with("ffmpeg failed (exit exit status: ")) << no_picture.error();
    // Both failed renders wrote to the same path, and no file is left there afterwards.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(test::has_child_processes());
}

TEST_F(Render, CancelledWhileRunningRemovesTheOutputAndLeavesNoChild) {
    TempDir out;
    // Long enough that the render is surely still running when the flag is set.
    const auto long_clip = test::make_clip(out / "long.mp4", {.duration = 60.0, .audio = false});
    const auto path = out / "cancelled.mp4";
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Wait until ffmpeg has written its output, so removal is really exercised.
        for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.store(true);
    });
    auto result = concatenate_clips(kFfmpeg, {meta(long_clip, 60.0, false)}, path, 1280, 720, ScaleMode::Cover,
                                    std::nullopt, &cancel);
    // The join comes before the assertions, since the thread refers to cancel and path by
    // reference.
    canceller.join();
    ASSERT_FALSE(result);
    // Cancellation must give exactly this message, unlike ffmpeg failures, which start with
    // "ffmpeg failed".
    EXPECT_EQ(result.error(), "Generation cancelled");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(test::has_child_processes());
}

}  // namespace
}  // namespace montavo::ffmpeg
