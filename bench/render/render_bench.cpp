// Render supervision against its peers, measured in the same run:
//  1. one combination of four 1280x720 clips through concatenate_clips against the same
//     argument list run by a bare spawn-and-wait, alternating (overhead ratio, goal <= 1.01);
//  2. cancel latency: from storing the flag to concatenate_clips having reaped ffmpeg and
//     returned, median of 20 (goal <= 110 ms).
// Usage: render_bench [pairs=5] [cancels=20] [ffmpeg=/usr/bin/ffmpeg]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "ffmpeg/concat.h"
#include "platform/process.h"

extern char** environ;

namespace fs = std::filesystem;
using montavo::ffmpeg::ClipMeta;
using Clock = std::chrono::steady_clock;

namespace {

// The default end is taken at call time, so ms_since(start) measures up to now.
double ms_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes its own copy to sort. An even count averages the two middle values, so {3,1,4,2} gives
// 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Makes a 2 s 1280x720 test clip with a 330 Hz tone. On failure it prints ffmpeg's stderr, or the
// spawn error when the process could not be run.
bool make_clip(const fs::path& ffmpeg, const fs::path& out, int hue) {
    auto run = montavo::platform::run_captured(
        ffmpeg, {"-hide_banner", "-v", "error", "-y", "-f", "lavfi", "-i",
                 fmt::format("testsrc2=size=1280x720:rate=30:duration=2,hue=h={}", hue), "-f", "lavfi", "-i",
                 "sine=frequency=330:sample_rate=48000:duration=2", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                 "-preset", "ultrafast", "-c:a", "aac", "-shortest", out.string()});
    if (!run || !run->status.success()) {
        std::fprintf(stderr, "cannot make %s: %s\n", out.c_str(), run ? run->stderr_bytes.c_str() : run.error().c_str());
        return false;
    }
    return true;
}

// The peer: nothing but posix_spawn and a blocking waitpid, error output thrown away.
bool bare_spawn_and_wait(const fs::path& ffmpeg, const std::vector<std::string>& args) {
    // argv[0] is the ffmpeg path, followed unchanged by build_render_args' list, which must end
    // with a null pointer.
    std::vector<std::string> texts{ffmpeg.string()};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three standard streams go to /dev/null, so the bare path reads and drains no pipes.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int e = posix_spawn(&pid, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (e) return false;
    int status = 0;
    // Repeats waitpid until it returns the child's status.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Only a normal exit with status 0 counts; a child ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int cancels = argc > 2 ? std::atoi(argv[2]) : 20;
    const fs::path ffmpeg = argc > 3 ? argv[3] : "/usr/bin/ffmpeg";

    // mkdtemp rewrites the XXXXXX in place, hence the writable data() buffer.
    std::string pattern = (fs::temp_directory_path() / "montavo-render-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    int exit_code = 0;

    std::vector<ClipMeta> clips;
    for (int i = 0; i < 4; ++i) {
        const fs::path clip = dir / fmt::format("clip{}.mp4", i);
        if (!make_clip(ffmpeg, clip, i * 90)) {
            fs::remove_all(dir);
            return 1;
        }
        clips.push_back(ClipMeta{std::nullopt, clip.string(), 2.0, true});
    }
    const fs::path supervised_out = dir / "supervised.mp4";
    const fs::path bare_out = dir / "bare.mp4";
    // Both sides render the same clips with the same settings and differ only in the output path.
    const auto args_for = [&](const fs::path& out) {
        return montavo::ffmpeg::build_render_args(clips, out, 1280, 720, montavo::ScaleMode::Cover, std::nullopt);
    };
    const auto bare_args = args_for(bare_out);

    std::vector<double> supervised, bare;
    // A cancel flag that stays false, so the supervised render keeps polling but never stops.
    std::atomic<bool> never{false};
    for (int round = 0; round < pairs; ++round) {
        // Alternate which goes first so neither always meets a warm or a cold cache.
        for (int k = 0; k < 2; ++k) {
            // Round 0 runs supervised then bare, round 1 runs bare then supervised, and so on.
            const bool supervised_turn = (round + k) % 2 == 0;
            const auto start = Clock::now();
            bool ok;
            if (supervised_turn) {
                ok = montavo::ffmpeg::concatenate_clips(ffmpeg, clips, supervised_out, 1280, 720,
                                                        montavo::ScaleMode::Cover, std::nullopt, &never)
                         .ok();
            } else {
                ok = bare_spawn_and_wait(ffmpeg, bare_args);
            }
            const double elapsed = ms_since(start);
            if (!ok) {
                std::fprintf(stderr, "a render failed\n");
                exit_code = 1;
            }
            (supervised_turn ? supervised : bare).push_back(elapsed);
        }
    }
    const double ratio = median(supervised) / median(bare);
    fmt::print("render overhead: concatenate_clips median {:.1f} ms, bare spawn-and-wait median {:.1f} ms, "
               "ratio {:.4f} (goal <= 1.01; {} pairs)\n",
               median(supervised), median(bare), ratio, pairs);

    std::vector<double> latencies;
    for (int i = 0; i < cancels; ++i) {
        // A fresh flag each run, because the previous run left its flag set.
        std::atomic<bool> cancel{false};
        Clock::time_point flagged{}, returned{};
        std::string error;
        std::thread render([&] {
            auto result = montavo::ffmpeg::concatenate_clips(ffmpeg, clips, supervised_out, 1280, 720,
                                                             montavo::ScaleMode::Cover, std::nullopt, &cancel);
            returned = Clock::now();
            if (!result) error = result.error();
        });
        // Vary the moment within a polling interval, so the median is not one lucky phase.
        std::this_thread::sleep_for(std::chrono::milliseconds(250 + (i * 37) % 100));
        // The clock is read before the store, so the latency covers the store as well.
        flagged = Clock::now();
        cancel.store(true);
        render.join();
        // Every run must end with exactly "Generation cancelled"; a render that finishes before
        // the flag, or fails some other way, sets the exit code.
        if (error != "Generation cancelled") {
            std::fprintf(stderr, "cancel run %d ended with: %s\n", i, error.c_str());
            exit_code = 1;
        }
        // Reads returned only after the join, which orders the thread's write before this read.
        latencies.push_back(ms_since(flagged, returned));
    }
    fmt::print("cancel latency: median {:.1f} ms, max {:.1f} ms over {} cancels (goal <= 110 ms)\n",
               median(latencies), *std::max_element(latencies.begin(), latencies.end()), cancels);

    fs::remove_all(dir);
    return exit_code;
}
