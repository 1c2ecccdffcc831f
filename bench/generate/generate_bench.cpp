// generate_bench: 48 combinations (sections of 4, 4 and 3 short clips) rendered by
// generate_combinations, against the same 48 ffmpeg command lines run by `xargs -P4`, measured
// in the same process one after the other. Prints the time ratio (run / xargs) and the run's
// peak memory.
//
// usage: generate_bench [rounds] [ffmpeg] [ffprobe]   (defaults: 1, ffmpeg, ffprobe from PATH)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app_state.h"
#include "combinations.h"
#include "commands/generate.h"
#include "ffmpeg/concat.h"
#include "ffmpeg/probe.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace montavo;
using Clock = std::chrono::steady_clock;

namespace {

// Clips and the output share this size through config.target_width and target_height.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kClipSeconds = 2.0;

// Drops every event, so event delivery adds nothing to the timed run.
class NullSink : public EventSink {
public:
    void emit(std::string_view, std::string) override {}
};

// Only events() is usable; both folder lookups fail with "unused".
class BenchApp : public AppHandle {
public:
    Result<fs::path> data_dir() const override { return fail("unused"); }
    Result<fs::path> resource_dir() const override { return fail("unused"); }
    EventSink& events() const override { return sink_; }

private:
    // mutable because events() is const yet hands out a non-const reference.
    mutable NullSink sink_;
};

[[noreturn]] void die(const std::string& why) {
    fmt::print(stderr, "generate_bench: {}\n", why);
    std::exit(1);
}

// A name containing a slash is used as a path unchecked. A bare name is resolved by command -v,
// and the name travels as $0, so it is never spliced into the script text.
fs::path find_tool(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    auto found = platform::run_captured("/bin/sh", {"-c", "command -v \"$0\"", name});
    if (!found || !found->status.success()) die("cannot find " + name);
    std::string path = found->stdout_bytes;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

void make_clip(const fs::path& ffmpeg, const fs::path& path, int hue) {
    // The hue shifts the test pattern and also sets the tone: hue 60 gives a 360 Hz sine.
    // -shortest ends the clip with its shorter stream.
    const std::string picture = fmt::format("testsrc2=s={}x{}:r=30:d={},hue=h={}", kWidth, kHeight, kClipSeconds, hue);
    const std::string tone = fmt::format("sine=frequency={}:sample_rate=44100:duration={}", 300 + hue, kClipSeconds);
    auto made = platform::run_captured(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                                tone, "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-ac",
                                                "2", "-shortest", path.string()});
    if (!made || !made->status.success()) die("cannot make " + path.string());
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // An unparsable or non-positive count, which atoi turns into 0 or less, becomes 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    AppState state;
    state.ffmpeg_path = find_tool(argc > 2 ? argv[2] : "ffmpeg");
    state.ffprobe_path = find_tool(argc > 3 ? argv[3] : "ffprobe");

    // The pid in the folder name keeps concurrent benches from sharing files.
    const fs::path work = fs::temp_directory_path() / fmt::format("montavo-generate-bench-{}", ::getpid());
    fs::create_directories(work / "clips");

    GenerateConfig config;
    // These counts give 4*4*3 = 48 combinations from 11 clips with hues 0, 30, ..., 300.
    const int counts[] = {4, 4, 3};
    int hue = 0;
    for (int s = 0; s < 3; ++s) {
        Section section{fmt::format("s{}", s), fmt::format("Section{}", s + 1), {}};
        for (int c = 0; c < counts[s]; ++c) {
            const fs::path clip = work / "clips" / fmt::format("s{}c{}.mp4", s, c);
            make_clip(state.ffmpeg_path, clip, hue);
            hue += 30;
            // Both trims are left empty, so every clip is used whole.
            section.clips.push_back(Clip{clip.string(), clip.filename().string(), {}, {}});
        }
        config.sections.push_back(std::move(section));
    }
    config.naming_pattern = "ad_{index}.mp4";
    config.target_width = kWidth;
    config.target_height = kHeight;

    // The peer's command lines: exactly what the run gives ffmpeg, written NUL-separated so
    // xargs hands each render its own arguments unchanged.
    const auto combinations = cartesian_product(config.sections);
    const fs::path peer_dir = work / "peer";
    fs::create_directories(peer_dir);
    std::string peer_args;
    std::size_t args_per_render = 0;
    // Keyed by clip path, so each clip is probed once across all combinations, and its probe
    // result is reused for every later render.
    std::map<std::string, Result<ClipInfo>> probes;
    std::string probe_paths;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        // A copy that points output at peer/, so the xargs renders never write into the run{round}
        // folders.
        GenerateConfig peer_config = config;
        peer_config.output_dir = peer_dir.string();
        const auto prepared = commands::prepare_combination(peer_config, combinations[i], i);
        std::vector<ffmpeg::ClipMeta> clips;
        for (const auto& input : prepared.clip_inputs) {
            auto found = probes.find(input.path);
            if (found == probes.end()) {
                found = probes.emplace(input.path, ffmpeg::probe_clip(state.ffprobe_path, input.path)).first;
                // The run probes each clip once, by the first combination that needs it.
                probe_paths += input.path + '\0';
            }
            clips.push_back(commands::clip_meta_from_input(input, found->second));
        }
        const auto args = ffmpeg::build_render_args(clips, prepared.output_path, config.target_width,
                                                    config.target_height, config.scale_mode, config.audio_settings);
        // xargs -n splits the flat NUL stream every args_per_render arguments, so the first render
        // fixes the length and every other render must match it, or renders would receive each
        // other's arguments.
        if (args_per_render == 0) args_per_render = args.size();
        if (args.size() != args_per_render) die("render command lines differ in length");
        for (const auto& arg : args) {
            peer_args += arg;
            peer_args.push_back('\0');
        }
        // Every output is measured after its render.
        probe_paths += prepared.output_path + '\0';
    }
    const fs::path args_file = work / "peer-args.bin";
    // The temporary stream is flushed and closed at the end of this statement, before xargs reads
    // the file.
    std::ofstream(args_file, std::ios::binary) << peer_args;

    fmt::print("generate_bench: {} combinations, clips {}x{} of {} s, output {}x{}, {} round(s)\n",
               combinations.size(), kWidth, kHeight, kClipSeconds, kWidth, kHeight, rounds);

    std::vector<double> peer_times, run_times;
    BenchApp app;
    auto run_peer = [&] {
        auto start = Clock::now();
        // Up to four ffmpeg processes at once, each given the next args_per_render arguments.
        auto peer = platform::run_captured("xargs", {"-0", "-a", args_file.string(), "-P4", "-n",
                                                     std::to_string(args_per_render), state.ffmpeg_path.string()});
        peer_times.push_back(seconds_since(start));
        if (!peer || !peer->status.success()) die("xargs -P4 ffmpeg failed");
    };
    auto run_ours = [&](int round) {
        // Each round writes into its own folder: run0, run1, and so on.
        config.output_dir = (work / fmt::format("run{}", round)).string();
        auto start = Clock::now();
        auto run = commands::generate_combinations(app, state, config);
        run_times.push_back(seconds_since(start));
        if (!run) die("the run was refused: " + run.error());
        // Any shortfall or failure ends the bench and shows the first error, so a partial run is
        // never timed as a success.
        if (run->total_generated != combinations.size() || run->failed_count != 0) {
            die(fmt::format("the run made {} of {} ({} failed: {})", run->total_generated, combinations.size(),
                            run->failed_count, run->errors.empty() ? "" : run->errors.front()));
        }
    };
    for (int round = 0; round < rounds; ++round) {
        // Alternating the order keeps a drift in machine load from favouring one side.
        if (round % 2 == 0) {
            // Even rounds run xargs first and odd rounds run generate_combinations first.
            run_peer();
            run_ours(round);
        } else {
            run_ours(round);
            run_peer();
        }
        fmt::print("round {}: xargs -P4 {:.2f} s, generate_combinations {:.2f} s, ratio {:.3f}\n", round + 1,
                   peer_times.back(), run_times.back(), run_times.back() / peer_times.back());
        std::fflush(stdout);
    }

    // What the run's own ffprobe calls cost when nothing else runs: the part of the gap that
    // comes from probing rather than from the run's machinery.
    const fs::path probes_file = work / "probe-paths.bin";
    std::ofstream(probes_file, std::ios::binary) << probe_paths;
    auto start = Clock::now();
    // One ffprobe per path, clip or rendered output; every output exists by now because the
    // renders have finished.
    auto probed = platform::run_captured("xargs", {"-0", "-a", probes_file.string(), "-P4", "-n", "1",
                                                   state.ffprobe_path.string(), "-v", "quiet", "-print_format",
                                                   "json", "-show_format", "-show_streams"});
    const double probe_time = seconds_since(start);
    if (!probed || !probed->status.success()) die("xargs -P4 ffprobe failed");

    // Compares the best round of each side rather than the average.
    const double peer = *std::min_element(peer_times.begin(), peer_times.end());
    const double ours = *std::min_element(run_times.begin(), run_times.end());
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    // For children, ru_maxrss reports the largest reaped descendant rather than a sum, in KiB on
    // Linux, hence the division by 1024 to get MiB.
    getrusage(RUSAGE_CHILDREN, &children);
    fmt::print("best: xargs -P4 {:.2f} s, generate_combinations {:.2f} s\n", peer, ours);
    fmt::print("ratio (generate_combinations / xargs -P4): {:.3f} (goal <= 1.10)\n", ours / peer);
    // The NUL count is the number of probe paths: 11 clips plus 48 outputs gives 59.
    fmt::print("the run's {} ffprobe calls alone under xargs -P4: {:.2f} s; ratio against renders plus probes: {:.3f}\n",
               std::count(probe_paths.begin(), probe_paths.end(), '\0'), probe_time, ours / (peer + probe_time));
    fmt::print("peak memory: bench process {:.1f} MiB, largest child {:.1f} MiB\n", self.ru_maxrss / 1024.0,
               children.ru_maxrss / 1024.0);

    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing after the results are printed.
    fs::remove_all(work, ec);
    return 0;
}
