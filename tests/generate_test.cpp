/*
 * Tests the generation command at three levels: pure helpers (joining output paths, applying trims
 * to probe results, RFC 3339 timestamps), whole runs through generate_combinations with real or
 * scripted ffmpeg and ffprobe, and run_generation's bookkeeping and ProbeCache with injected jobs
 * and probes. Helpers build a GenerateConfig from per-section clip lists and an AppState holding
 * the tool paths. The FakeApp's sink collects every emitted event, and timeline() splits them into
 * progress pairs and completion payloads for the assertions. Several tests swap a tool for a small
 * shell script that records its arguments, stalls until killed, or fails for chosen inputs.
 */
#include "commands/generate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "json/value.h"
#include "platform/clock.h"
#include "support/app.h"
#include "support/files.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::Event;

// Reads one payload field of an event by key, as an unsigned number or as a string; the tests call
// these only on progress events.
std::uint64_t number(const Event& e, const char* key) { return e.payload.find(key)->as_unsigned(); }
std::string text(const Event& e, const char* key) { return e.payload.find(key)->as_string(); }

// The progress events' (current, current_file) in order, and the completion payload.
struct Timeline {
    std::vector<std::pair<std::uint64_t, std::string>> progress;
    std::vector<Event> completions;
    std::uint64_t total = 0;
};

// Keeps the (current, current_file) pairs in emission order and the total from the latest progress
// event, and keeps completion events whole. A progress event after a completion, or any other
// event name, marks the test failed but lets the scan continue.
Timeline timeline(const std::vector<Event>& events) {
    Timeline t;
    for (const Event& e : events) {
        if (e.name == kProgressEvent) {
            EXPECT_TRUE(t.completions.empty()) << "progress after completion";
            t.progress.emplace_back(number(e, "current"), text(e, "current_file"));
            t.total = number(e, "total");
        } else if (e.name == kCompleteEvent) {
            t.completions.push_back(e);
        } else {
            ADD_FAILURE() << "unexpected event " << e.name;
        }
    }
    return t;
}

// Section s gets the id "section_<s+1>" and the name "S<s+1>", so two sections are named S1 and
// S2, which the records' section_name values are checked against. The 160x120 target matches the
// synthetic clips made below.
GenerateConfig config_of_clips(const std::vector<std::vector<Clip>>& sections, const fs::path& output_dir) {
    GenerateConfig config;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        config.sections.push_back(
            Section{"section_" + std::to_string(s + 1), "S" + std::to_string(s + 1), sections[s]});
    }
    config.output_dir = output_dir.string();
    config.naming_pattern = "ad_{index}.mp4";
    config.target_width = 160;
    config.target_height = 120;
    return config;
}

// The clip's display name is its file name; both trims are optional and stay unset by default.
Clip clip_at(const fs::path& path, std::optional<double> trim_start = {}, std::optional<double> trim_end = {}) {
    return Clip{path.string(), path.filename().string(), trim_start, trim_end};
}

// Wraps each plain path as an untrimmed clip, keeping the section grouping, so [[a, b], [c]]
// yields two sections.
GenerateConfig config_of(const std::vector<std::vector<fs::path>>& sections, const fs::path& output_dir) {
    std::vector<std::vector<Clip>> clips;
    for (const auto& paths : sections) {
        clips.emplace_back();
        for (const fs::path& path : paths) clips.back().push_back(clip_at(path));
    }
    return config_of_clips(clips, output_dir);
}

// Defaults to the real tool paths from the test support; tests pass a script path instead to
// change one tool's behaviour.
AppState tools(const fs::path& ffmpeg = test::kFfmpeg, const fs::path& ffprobe = test::kFfprobe) {
    AppState state;
    state.ffmpeg_path = ffmpeg;
    state.ffprobe_path = ffprobe;
    return state;
}

// ---- pure steps ------------------------------------------------------------------------------

TEST(GenerationSteps, JoinsOutputPaths) {
    // Covers a trailing slash on the folder, an empty folder (the bare name comes back), an
    // absolute name that replaces the folder, and a relative subfolder kept below it.
    const struct {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/Users/me/out", "ad_0001.mp4", "/Users/me/out/ad_0001.mp4"},
        {"/Users/me/out/", "ad_0001.mp4", "/Users/me/out/ad_0001.mp4"},
        {"", "ad_0001.mp4", "ad_0001.mp4"},
        {"/Users/me/out", "/abs/ad_0001.mp4", "/abs/ad_0001.mp4"},
        {"/Users/me/out", "sub/ad_0001.mp4", "/Users/me/out/sub/ad_0001.mp4"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_output_path(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
}

TEST(GenerationSteps, ClipMetaAppliesTrimsToTheProbe) {
    const ClipInfo ten_seconds{"c.mp4", 10.0, 160, 120, 30, "h264", true};
    // Duration is the end trim (or the probed length) minus the start trim (or 0), floored at 0:
    // "both" gives 5 - 2 = 3, "start only" gives 10 - 1.5 = 8.5, "end before start" gives 0
    // instead of -2. A failed probe keeps the trims but reports no audio, and gives 3 - 1 = 2 only
    // when an end is known. An end trim alone sets the start to 0.0, while no trims leave it
    // unset.
    const struct {
        const char* name;
        std::optional<double> start, end;
        Result<ClipInfo> probe;
        std::optional<double> meta_start;
        double duration;
        bool audio;
    } cases[] = {
        {"end only", {}, 4.0, ten_seconds, 0.0, 4.0, true},
        {"both", 2.0, 5.0, ten_seconds, 2.0, 3.0, true},
        {"end before start", 5.0, 3.0, ten_seconds, 5.0, 0.0, true},
        {"start only", 1.5, {}, ten_seconds, 1.5, 8.5, true},
        {"no trims", {}, {}, ten_seconds, std::nullopt, 10.0, true},
        {"failed probe, no trims", {}, {}, fail("ffprobe failed: "), std::nullopt, 0.0, false},
        {"failed probe, end", 1.0, 3.0, fail("ffprobe failed: "), 1.0, 2.0, false},
        {"failed probe, start past 0", 2.0, {}, fail("ffprobe failed: "), 2.0, 0.0, false},
        {"probe says nan", {}, {}, ClipInfo{"c.mp4", std::nan(""), 1, 1, 0, "x", false}, std::nullopt, 0.0, false},
    };
    for (const auto& c : cases) {
        auto meta = clip_meta_from_input(ClipInput{"/clips/c.mp4", c.start, c.end}, c.probe);
        EXPECT_EQ(meta.path, "/clips/c.mp4") << c.name;
        EXPECT_EQ(meta.trim_start_secs, c.meta_start) << c.name;
        EXPECT_DOUBLE_EQ(meta.duration_secs, c.duration) << c.name;
        EXPECT_EQ(meta.has_audio, c.audio) << c.name;
    }
}

TEST(GenerationSteps, TimestampsAreRfc3339WithTheFewestFractionDigits) {
    using namespace std::chrono;
    // Fraction digits are dropped for a whole second, otherwise 3, 6 or 9 are used, whichever is
    // fewest that hold the value: 250 ms prints .250, 123456 µs prints .123456, 1 ns prints
    // .000000001. Half a second before the epoch prints 23:59:59.500 on the previous day.
    const auto base = sys_days{2026y / 3 / 1} + 9h + 5min + 7s;
    const std::pair<system_clock::time_point, const char*> cases[] = {
        {time_point_cast<system_clock::duration>(base), "2026-03-01T09:05:07+00:00"},
        {time_point_cast<system_clock::duration>(base + 250ms), "2026-03-01T09:05:07.250+00:00"},
        {time_point_cast<system_clock::duration>(base + 123456us), "2026-03-01T09:05:07.123456+00:00"},
        {time_point_cast<system_clock::duration>(base + 1ns), "2026-03-01T09:05:07.000000001+00:00"},
        {time_point_cast<system_clock::duration>(sys_days{1970y / 1 / 1} - 500ms), "1969-12-31T23:59:59.500+00:00"},
    };
    for (const auto& [when, expected] : cases) EXPECT_EQ(platform::rfc3339_utc(when), expected);
}

// ---- runs with real ffmpeg and ffprobe ---------------------------------------------------------

class GenerationRun : public ::testing::Test {
protected:
    // One folder of synthetic clips per suite; it is deleted, and the pointer reset to null, when
    // the suite ends.
    static void SetUpTestSuite() { clips_ = new test::TempDir; }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    // Made on first use: each test runs in a process of its own under ctest.
    static fs::path clip(const char* name) {
        const fs::path path = *clips_ / name;
        // Every clip is 160x120 and one second long, so a combination of two sections measures
        // about two seconds.
        if (!fs::exists(path)) test::make_clip(path, {.width = 160, .height = 120, .duration = 1.0});
        return path;
    }
    // Gives a path in the clip folder without creating anything there, for cases that must be
    // refused before any clip is read.
    static fs::path absent_clip(const char* name) { return *clips_ / name; }

    // Null outside the suite; clip() and absent_clip() dereference it, so they are only usable
    // between suite setup and teardown.
    static inline test::TempDir* clips_ = nullptr;
    // out_ and app_ are fresh for each test, so events and files never carry over between tests.
    test::TempDir out_;
    test::FakeApp app_;
};

TEST_F(GenerationRun, ReportsEveryCombinationInCompletionOrder) {
    AppState state = tools();
    state.cancel_flag->store(true);  // a cancel left from before is cleared by the run
    // 2 × 3 clips give six combinations; the trailing slash on the output folder must not change
    // the recorded file paths.
    const auto config =
        config_of({{clip("a1.mp4"), clip("a2.mp4")}, {clip("b1.mp4"), clip("b2.mp4"), clip("b3.mp4")}}, out_ / "out/");

    auto result = generate_combinations(app_, state, config);
    ASSERT_TRUE(result.ok()) << result.error();
    const Timeline t = timeline(app_.sink.events());

    // One opening event (0, "") and then one per finished combination, with current counting 1 to
    // 6. Names are compared as a set because renders finish in any order.
    ASSERT_EQ(t.progress.size(), 7u);
    EXPECT_EQ(t.total, 6u);
    EXPECT_EQ(t.progress[0], std::make_pair(std::uint64_t{0}, std::string()));
    std::set<std::string> names;
    for (std::size_t i = 1; i < t.progress.size(); ++i) {
        EXPECT_EQ(t.progress[i].first, i);
        names.insert(t.progress[i].second);
    }
    EXPECT_EQ(names, (std::set<std::string>{"ad_0001.mp4", "ad_0002.mp4", "ad_0003.mp4", "ad_0004.mp4",
                                            "ad_0005.mp4", "ad_0006.mp4"}));

    ASSERT_EQ(t.completions.size(), 1u);
    // The completion event carries exactly the returned payload: the result is serialized to JSON,
    // parsed back and compared field for field.
    EXPECT_EQ(json::parse(json::write_compact(*result)).value(), t.completions[0].payload);
    const CompletePayload& done = *result;
    EXPECT_EQ(done.total_generated, 6u);
    EXPECT_EQ(done.failed_count, 0u);
    EXPECT_TRUE(done.errors.empty());
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(done.output_dir, config.output_dir);
    ASSERT_EQ(done.records.size(), 6u);
    // Accepts no fraction or 3, 6 or 9 digits, the forms the timestamp test above allows.
    const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
    for (std::size_t i = 0; i < done.records.size(); ++i) {
        const CombinationRecord& r = done.records[i];
        // Records are listed in completion order, the same order as the progress events after the
        // opening one.
        EXPECT_EQ(r.filename, t.progress[i + 1].second) << "records follow the progress events";
        EXPECT_EQ(r.filepath, (out_ / "out" / r.filename).string());
        EXPECT_TRUE(fs::is_regular_file(r.filepath)) << r.filepath;
        ASSERT_TRUE(r.total_duration_sec.has_value());
        EXPECT_NEAR(*r.total_duration_sec, 2.0, 0.15);
        ASSERT_TRUE(r.generated_at.has_value());
        EXPECT_TRUE(std::regex_match(*r.generated_at, rfc3339)) << *r.generated_at;
        ASSERT_EQ(r.sections.size(), 2u);
        EXPECT_EQ(r.sections[0].section_name, "S1");
        EXPECT_EQ(r.sections[1].section_name, "S2");
    }
    // Index 5 took the second clip of the first section and the third of the second.
    auto last = std::find_if(done.records.begin(), done.records.end(),
                             [](const CombinationRecord& r) { return r.filename == "ad_0006.mp4"; });
    ASSERT_NE(last, done.records.end());
    EXPECT_EQ(last->sections[0], (SectionClipPair{"S1", "a2.mp4", clip("a2.mp4").string()}));
    EXPECT_EQ(last->sections[1], (SectionClipPair{"S2", "b3.mp4", clip("b3.mp4").string()}));
    // Every ffmpeg and ffprobe process has ended by the time the call returns.
    EXPECT_FALSE(test::has_child_processes());
}

TEST_F(GenerationRun, RefusalsSendNoEventAndCreateNothing) {
    const fs::path file = out_ / "a-file";
    // A plain file where the output folder should be, so that creating the folder, or any folder
    // below it, fails.
    std::ofstream(file) << "not a folder";
    const struct {
        const char* name;
        GenerateConfig config;
        std::string prefix;
    } cases[] = {
        {"a section without clips", config_of({{absent_clip("a1.mp4")}, {}}, out_ / "never"),
         "No combinations to generate. Ensure all sections have at least one clip."},
        {"an output folder that is a file", config_of({{absent_clip("a1.mp4")}}, file),
         "Failed to create output directory: "},
        {"an output folder below a file", config_of({{absent_clip("a1.mp4")}}, file / "sub"),
         "Failed to create output directory: "},
    };
    for (const auto& c : cases) {
        test::FakeApp app;
        AppState state = tools();
        // The flag starts set so the test can confirm that even a refused run clears it.
        state.cancel_flag->store(true);
        auto result = generate_combinations(app, state, c.config);
        ASSERT_FALSE(result.ok()) << c.name;
        // rfind with a start of 0 matches only at position 0, so this checks that the error starts
        // with the expected prefix.
        EXPECT_EQ(result.error().rfind(c.prefix, 0), 0u) << result.error();
        EXPECT_GT(result.error().size(), c.prefix.size() - 1) << c.name;
        EXPECT_TRUE(app.sink.events().empty()) << c.name;
        EXPECT_FALSE(state.cancel_flag->load()) << c.name;
    }
    // The empty-section refusal happens before the output folder is created.
    EXPECT_FALSE(fs::exists(out_ / "never"));
}

TEST_F(GenerationRun, NoSectionsMakeOneEmptyCombinationThatFails) {
    // Zero sections still yield one combination, the empty product, which becomes ad_0001.mp4 and
    // fails with "No clips to concatenate"; the run itself still succeeds.
    auto config = config_of({}, out_ / "out");
    auto result = generate_combinations(app_, tools(), config);
    ASSERT_TRUE(result.ok());
    const Timeline t = timeline(app_.sink.events());
    using P = std::pair<std::uint64_t, std::string>;
    EXPECT_EQ(t.progress, (std::vector<P>{{0, ""}, {1, "ad_0001.mp4"}}));
    EXPECT_EQ(result->total_generated, 0u);
    EXPECT_EQ(result->failed_count, 1u);
    EXPECT_EQ(result->errors, std::vector<std::string>{"No clips to concatenate"});
    EXPECT_TRUE(result->records.empty());
}

TEST_F(GenerationRun, KeepsTheFirstFiveFailureTextsInTheOrderTheyFailed) {
    std::vector<fs::path> missing;
    // Eight one-clip combinations whose inputs do not exist, so every render fails while the error
    // list keeps only five texts.
    for (int i = 1; i <= 8; ++i) missing.push_back(out_ / ("missing-" + std::to_string(i) + ".mp4"));
    auto result = generate_combinations(app_, tools(), config_of({missing}, out_ / "out"));
    ASSERT_TRUE(result.ok());
    const Timeline t = timeline(app_.sink.events());

    EXPECT_EQ(result->failed_count, 8u);
    EXPECT_EQ(result->total_generated, 0u);
    ASSERT_EQ(result->errors.size(), 5u);
    ASSERT_EQ(t.progress.size(), 9u);
    for (std::size_t i = 0; i < 5; ++i) {
        // ad_000N.mp4 was made from missing-N.mp4; ffmpeg's message names the input it missed.
        const std::string name = t.progress[i + 1].second;
        // "ad_000" is six characters, so substr(6, 1) picks the digit: "ad_0003.mp4" maps to
        // "missing-3.mp4". This only holds for indices 1 to 9.
        const std::string input = "missing-" + name.substr(6, 1) + ".mp4";
        EXPECT_EQ(result->errors[i].rfind("ffmpeg failed (exit exit status: 1):\n", 0), 0u) << result->errors[i];
        EXPECT_NE(result->errors[i].find(input), std::string::npos) << result->errors[i];
    }
    // A failed render leaves no file at its output path.
    EXPECT_FALSE(fs::exists(out_ / "out" / "ad_0001.mp4"));
}

TEST_F(GenerationRun, CancelFailsTheRunningRendersAndSkipsTheRest) {
    // An ffmpeg that announces itself and then works until it is killed.
    const fs::path started = out_ / "started";
    fs::create_directory(started);
    // The script creates an empty file named after its own process id in the started folder, then
    // execs sleep, which keeps that process id, so each file counts one ffmpeg still running.
    const fs::path slow = test::write_fake_tool(out_ / "ffmpeg", ": > '" + started.string() + "/'$$\nexec sleep 30");
    AppState state = tools(slow);
    // Ten combinations of one real clip; only the scripted ffmpeg ever touches it.
    std::vector<fs::path> ten(10, clip("a1.mp4"));

    Result<CompletePayload> result = fail("not run");
    // The run blocks until every combination ends, so it runs on its own thread while this thread
    // watches and cancels.
    std::thread run([&] { result = generate_combinations(app_, state, config_of({ten}, out_ / "out")); });
    auto running = [&] { return std::distance(fs::directory_iterator(started), fs::directory_iterator()); };
    // Polls for up to 2000 × 10 ms, about 20 s, until four renders have started.
    for (int i = 0; i < 2000 && running() < 4; ++i) std::this_thread::sleep_for(10ms);
    // Exactly four and not more: four renders at once is the limit, the same limit the bookkeeping
    // test below measures.
    ASSERT_EQ(running(), 4);
    state.cancel_flag->store(true);
    run.join();

    ASSERT_TRUE(result.ok());
    const Timeline t = timeline(app_.sink.events());
    // The opening event plus one per killed render; the six combinations never started send no
    // event and are not counted as failed.
    ASSERT_EQ(t.progress.size(), 5u);
    for (std::size_t i = 0; i < t.progress.size(); ++i) EXPECT_EQ(t.progress[i].first, i);
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(result->total_generated, 0u);
    EXPECT_EQ(result->failed_count, 4u);
    EXPECT_EQ(result->errors, std::vector<std::string>(4, "Generation cancelled"));
    EXPECT_EQ(running(), 4) << "nothing started after the cancel";
    EXPECT_TRUE(state.cancel_flag->load()) << "the flag stays set until the next run";
    EXPECT_FALSE(test::has_child_processes());
}

TEST_F(GenerationRun, PosterAndMeasuringFailuresAreTheirCombinationsOwn) {
    const fs::path poster = test::make_image(out_ / "poster.png", 64, 64);
    // An ffprobe that reads the inputs but not the outputs.
    const fs::path outputs = out_ / "measured";
    // The loop leaves the last argument in $last; a path inside the measured folder fails with an
    // error, and anything else is passed to the real ffprobe.
    const fs::path picky = test::write_fake_tool(
        out_ / "ffprobe", "for last; do :; done\ncase \"$last\" in '" + outputs.string() +
                              "'/*) echo unreadable >&2; exit 1;; esac\nexec " + test::kFfprobe.string() + " \"$@\"");

    // Each row names the poster, the ffprobe to use, the output folder, whether a record is
    // expected, the expected duration, the expected error prefix, and whether an attached picture
    // is expected.
    const struct {
        const char* name;
        std::optional<std::string> poster;
        fs::path ffprobe;
        fs::path output_dir;
        bool recorded;
        std::optional<double> duration;
        std::string error;
        bool attached;
    } cases[] = {
        {"poster embedded", poster.string(), test::kFfprobe, out_ / "ok", true, 1.0, "", true},
        {"poster missing", (out_ / "no-poster.png").string(), test::kFfprobe, out_ / "bad", false, {},
         "ffmpeg thumbnail embed failed: ", false},
        {"output unreadable", std::nullopt, picky, outputs, true, std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        test::FakeApp app;
        auto config = config_of({{clip("a1.mp4")}}, c.output_dir);
        config.thumbnail_path = c.poster;
        auto result = generate_combinations(app, tools(test::kFfmpeg, c.ffprobe), config);
        ASSERT_TRUE(result.ok()) << c.name;
        const fs::path video = c.output_dir / "ad_0001.mp4";
        EXPECT_TRUE(fs::is_regular_file(video)) << c.name << ": the rendered video stays";
        EXPECT_EQ(result->records.size(), c.recorded ? 1u : 0u) << c.name;
        EXPECT_EQ(timeline(app.sink.events()).progress.size(), 2u) << c.name;
        if (c.recorded) {
            const auto& measured = result->records[0].total_duration_sec;
            EXPECT_EQ(measured.has_value(), c.duration.has_value()) << c.name;
            if (measured && c.duration) {
                EXPECT_NEAR(*measured, *c.duration, 0.1) << c.name;
            }
        } else {
            ASSERT_EQ(result->errors.size(), 1u) << c.name;
            EXPECT_EQ(result->errors[0].rfind(c.error, 0), 0u) << result->errors[0];
            EXPECT_EQ(result->failed_count, 1u);
        }
        // Reads the streams of the finished video to find out whether a picture was embedded.
        const auto facts = test::probe_facts(video);
        const bool attached = std::any_of(facts.streams.begin(), facts.streams.end(),
                                          [](const test::StreamFacts& s) { return s.attached_pic; });
        EXPECT_EQ(attached, c.attached) << c.name;
    }
}

// ---- the run's bookkeeping with jobs that misbehave on purpose ----------------------------------

TEST(GenerationBookkeeping, AnAbnormalJobEndCountsAsFinishedNotFailed) {
    test::TempDir out;
    test::FakeApp app;
    // Three combinations, indices 0 to 2: index 0 succeeds late, index 1 throws, index 2 returns
    // an error, and every measurement throws.
    auto config = config_of({{"a", "b", "c"}, {"x"}}, out / "out");
    RunJobs jobs;
    jobs.render = [](const PreparedCombination& c) -> Result<void> {
        if (c.index == 0) {
            std::this_thread::sleep_for(150ms);  // finishes last although it started first
            return {};
        }
        if (c.index == 1) throw std::runtime_error("lost");
        return fail("render failed");
    };
    jobs.measure = [](const std::string&) -> std::optional<double> { throw std::runtime_error("lost too"); };

    auto result = run_generation(app, tools(), config, jobs);
    ASSERT_TRUE(result.ok());
    const Timeline t = timeline(app.sink.events());
    ASSERT_EQ(t.progress.size(), 4u);
    // Index 0 started first but ended last, so it reports as current 3.
    EXPECT_EQ(t.progress.back(), std::make_pair(std::uint64_t{3}, std::string("ad_0001.mp4")));
    EXPECT_EQ(result->failed_count, 1u);
    // The thrown job counts as generated, not failed, so the total is 2 and the only error text is
    // the returned one.
    EXPECT_EQ(result->total_generated, 2u);
    EXPECT_EQ(result->errors, std::vector<std::string>{"render failed"});
    ASSERT_EQ(result->records.size(), 1u);
    EXPECT_EQ(result->records[0].filename, "ad_0001.mp4");
    // Only index 0 gets a record, and the measurement that threw leaves its duration empty.
    EXPECT_FALSE(result->records[0].total_duration_sec.has_value());
}

TEST(GenerationBookkeeping, OneOutputPathIsNeverRenderedTwiceAtOnce) {
    test::TempDir out;
    test::FakeApp app;
    // Six combinations, two output paths (one spelled two ways); four may run at once.
    auto config = config_of({{"a", "b", "c"}, {"x", "y"}}, out / "out");
    config.naming_pattern = "same.mp4";
    std::mutex mutex;
    std::map<std::string, int> active;
    int overlaps = 0, peak = 0, running = 0;
    RunJobs jobs;
    jobs.render = [&](const PreparedCombination& c) -> Result<void> {
        // Normalizing the path makes differently spelled forms of one output count as the same
        // key.
        const std::string key = fs::path(c.output_path).lexically_normal().string();
        {
            std::lock_guard lock(mutex);
            // overlaps counts each time a second render of one key starts while another is active;
            // peak is the largest number of renders running at once across all keys.
            if (++active[key] > 1) ++overlaps;
            peak = std::max(peak, ++running);
        }
        std::this_thread::sleep_for(30ms);
        std::lock_guard lock(mutex);
        --active[key];
        --running;
        return {};
    };
    jobs.measure = [](const std::string&) { return std::optional<double>(1.0); };

    auto result = run_generation(app, tools(), config, jobs);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->total_generated, 6u);
    EXPECT_EQ(overlaps, 0);
    // A peak of 1 means none of the six renders overlapped at all, not just those sharing a key.
    EXPECT_EQ(peak, 1);

    config.naming_pattern = "{index}.mp4";
    // One section of four clips named by index gives four distinct output paths, so only the
    // concurrency limit applies.
    config.sections = {{"s", "S", {{"a", "a", {}, {}}, {"b", "b", {}, {}}, {"c", "c", {}, {}}, {"d", "d", {}, {}}}}};
    peak = 0;
    result = run_generation(app, tools(), config, jobs);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(peak, 4) << "distinct paths still run four at a time";
}

TEST(GenerationBookkeeping, ACancelSkipsCombinationsWaitingForTheirPath) {
    test::TempDir out;
    test::FakeApp app;
    // Three combinations that all write same.mp4, so they have to run one after another.
    auto config = config_of({{"a", "b", "c"}}, out / "out");
    config.naming_pattern = "same.mp4";
    AppState state = tools();
    RunJobs jobs;
    jobs.render = [&](const PreparedCombination&) -> Result<void> {
        // The first render to run sets the cancel flag, so the two waiting for the path must never
        // start.
        state.cancel_flag->store(true);
        return fail("Generation cancelled");
    };
    jobs.measure = [](const std::string&) { return std::optional<double>(); };
    auto result = run_generation(app, state, config, jobs);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->failed_count, 1u);
    EXPECT_TRUE(result->cancelled);
    // The opening event and the one cancelled render; the skipped combinations send no progress.
    EXPECT_EQ(timeline(app.sink.events()).progress.size(), 2u);
}

// ---- each clip probed once per run ----------------------------------------------------------------

bool wait_until(const std::function<bool()>& condition) {
    // Checks every millisecond for up to 20000 tries, about 20 s, then makes one last check so a
    // condition met at the end still counts.
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// A probe that counts its calls per path. Its answers depend on the path alone, each clip with
// a duration and sound of its own, so a combination handed another clip's result renders
// different arguments; a path naming "missing" fails as ffprobe does on a missing file.
class RecordingProbe {
public:
    // Runs before the answer: lets a test hold a probe until other callers have arrived.
    std::function<void(const std::string& path)> gate;

    // The duration is 1.0 plus a quarter second for each step of the byte sum mod 13, so it ranges
    // from 1.0 to 4.0, and sound depends on the sum's parity. For example, "ab" sums to 97 + 98 =
    // 195, 195 mod 13 = 0, giving 1.0 s and, since 195 is odd, no audio.
    static Result<ClipInfo> answer(const std::string& path) {
        if (path.find("missing") != std::string::npos) return fail("ffprobe failed: ");
        unsigned sum = 0;
        for (unsigned char c : path) sum += c;
        return ClipInfo{path, 1.0 + (sum % 13) * 0.25, 160, 120, 30, "h264", sum % 2 == 0};
    }

    // The call is counted before the gate runs, so a test waiting on calls_of sees it while the
    // gate still holds the probe. The returned function captures this object, which has to outlive
    // it.
    ClipProbe as_probe() {
        return [this](const std::string& path) {
            {
                std::lock_guard lock(mutex_);
                ++calls_[path];
            }
            if (gate) gate(path);
            return answer(path);
        };
    }

    // Returns a copy taken under the lock, so callers can read it while probes are still running.
    std::map<std::string, int> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int calls_of(const std::string& path) const {
        const auto all = calls();
        auto found = all.find(path);
        return found == all.end() ? 0 : found->second;
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
};

using Renders = std::map<std::string, std::vector<std::string>>;

// An ffmpeg that keeps its arguments (one file per call) and renders nothing.
fs::path argument_keeping_ffmpeg(const fs::path& folder) {
    fs::create_directories(folder / "calls");
    // Each call writes its arguments, each followed by a NUL byte, to a file named by its process
    // id, one file per call, and renders nothing.
    return test::write_fake_tool(folder / "ffmpeg", "printf '%s\\0' \"$@\" > '" + (folder / "calls").string() + "/'$$");
}

// The kept argument lists by output path (the last argument).
Renders kept_renders(const fs::path& folder) {
    Renders renders;
    for (const auto& call : fs::directory_iterator(folder / "calls")) {
        const std::string bytes = test::slurp(call.path());
        std::vector<std::string> args;
        // Every argument is NUL-terminated, so the last find lands on the final byte and the loop
        // stops right after it.
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\0', at);
            args.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        // The output path is the last argument, so each render is keyed by its output; a second
        // call for one output replaces the first.
        renders[args.back()] = args;
    }
    return renders;
}

// Every combination's arguments with each of its clips probed on its own.
Renders renders_probing_every_clip(const GenerateConfig& config) {
    Renders renders;
    // Builds each combination just as a run does, but probes every clip use separately with no
    // cache, giving the reference arguments a cached run must reproduce.
    const auto combinations = cartesian_product(config.sections);
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const PreparedCombination prepared = prepare_combination(config, combinations[i], i);
        std::vector<ffmpeg::ClipMeta> clips;
        for (const ClipInput& input : prepared.clip_inputs) {
            clips.push_back(clip_meta_from_input(input, RecordingProbe::answer(input.path)));
        }
        renders[prepared.output_path] = ffmpeg::build_render_args(
            clips, prepared.output_path, config.target_width, config.target_height, config.scale_mode,
            config.audio_settings);
    }
    return renders;
}

TEST(GenerationProbes, EachClipPathIsProbedOncePerRunAndRendersAsBefore) {
    const fs::path a = "/clips/a.mp4", b = "/clips/b.mp4", c = "/clips/c.mp4", d = "/clips/d.mp4";
    // a_again names the same file as a but is a different string, so it is probed as a clip of its
    // own.
    const fs::path missing = "/clips/missing.mp4", a_again = "/clips/./a.mp4";
    const struct {
        const char* name;
        std::vector<std::vector<Clip>> sections;
        std::map<std::string, int> probes;
    } cases[] = {
        {"sections sharing a clip", {{clip_at(a), clip_at(b)}, {clip_at(a), clip_at(c)}}, {{a, 1}, {b, 1}, {c, 1}}},
        {"distinct clips", {{clip_at(a), clip_at(b)}, {clip_at(c), clip_at(d)}}, {{a, 1}, {b, 1}, {c, 1}, {d, 1}}},
        {"one clip in every section", {{clip_at(a)}, {clip_at(a)}, {clip_at(a)}}, {{a, 1}}},
        {"one clip trimmed two ways", {{clip_at(a, 0.5), clip_at(b)}, {clip_at(a, {}, 0.75), clip_at(a, 0.25, 2.0)}},
         {{a, 1}, {b, 1}}},
        {"one file spelled two ways", {{clip_at(a)}, {clip_at(a_again)}}, {{a, 1}, {a_again, 1}}},
        {"a clip that cannot be probed, in every combination",
         {{clip_at(missing)}, {clip_at(a), clip_at(b), clip_at(c)}}, {{missing, 1}, {a, 1}, {b, 1}, {c, 1}}},
    };
    for (const auto& row : cases) {
        test::TempDir dir;
        test::FakeApp app;
        RecordingProbe probe;
        const AppState state = tools(argument_keeping_ffmpeg(dir / "tool"));
        const GenerateConfig config = config_of_clips(row.sections, dir / "out");

        // Real jobs with the recording probe: the rendered arguments show whether each clip use
        // received its own probe result and trims.
        auto result = run_generation(app, state, config, real_jobs(state, config, probe.as_probe()));
        ASSERT_TRUE(result.ok()) << row.name;
        const Renders expected = renders_probing_every_clip(config);
        EXPECT_EQ(result->total_generated, expected.size()) << row.name;
        // Equal arguments show the cache handed each use its own clip's result and applied that
        // use's trims, as in the trimmed-two-ways row.
        EXPECT_EQ(kept_renders(dir / "tool"), expected) << row.name;

        std::map<std::string, int> inputs, outputs;
        // A probe of a path that is a render output is a measurement; every other probed path is
        // an input clip.
        for (const auto& [path, count] : probe.calls()) (expected.count(path) ? outputs : inputs)[path] = count;
        // Each input path is probed once, even the failing one shared by three combinations.
        EXPECT_EQ(inputs, row.probes) << row.name;
        EXPECT_EQ(outputs.size(), expected.size()) << row.name << ": every output is measured";
        for (const auto& [path, count] : outputs) EXPECT_EQ(count, 1) << row.name << ": " << path;
    }
}

TEST(GenerationProbes, CallersArrivingDuringAProbeShareItsResult) {
    // Run once with a successful outcome and once with a failure, since both are shared the same
    // way.
    const Result<ClipInfo> outcomes[] = {RecordingProbe::answer("/clips/a.mp4"), fail("ffprobe failed: damaged")};
    for (const auto& outcome : outcomes) {
        std::atomic<int> calls{0};
        std::unique_ptr<ProbeCache> cache;
        cache = std::make_unique<ProbeCache>([&](const std::string&) -> Result<ClipInfo> {
            ++calls;
            // Held until every other caller waits for it.
            EXPECT_TRUE(wait_until([&] { return cache->waiting() == 3; }));
            return outcome;
        });
        std::vector<std::optional<Result<ClipInfo>>> results(4);
        std::vector<std::thread> callers;
        for (auto& result : results) {
            callers.emplace_back([&cache, &result] { result.emplace(cache->probe("/clips/a.mp4")); });
        }
        for (auto& caller : callers) caller.join();

        EXPECT_EQ(calls.load(), 1);
        // No caller is left counted as waiting once all four have their result.
        EXPECT_EQ(cache->waiting(), 0u);
        for (const auto& result : results) {
            ASSERT_TRUE(result.has_value());
            ASSERT_EQ(result->ok(), outcome.ok());
            if (outcome.ok()) {
                EXPECT_EQ(**result, *outcome);
            } else {
                EXPECT_EQ(result->error(), outcome.error());
            }
        }
    }
}

TEST(GenerationProbes, AProbeThatThrowsLeavesTheClipToAWaitingCaller) {
    std::atomic<int> calls{0};
    std::unique_ptr<ProbeCache> cache;
    cache = std::make_unique<ProbeCache>([&](const std::string& path) -> Result<ClipInfo> {
        // Only the first call throws, and only after the second caller is waiting for it.
        if (++calls == 1) {
            EXPECT_TRUE(wait_until([&] { return cache->waiting() == 1; }));
            throw std::runtime_error("lost");
        }
        return RecordingProbe::answer(path);
    });
    bool thrown = false;
    std::optional<Result<ClipInfo>> waited;
    std::thread first([&] {
        try {
            (void)cache->probe("/clips/a.mp4");
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    });
    // Starts the second caller only once the first is inside the probe, so it waits instead of
    // probing first.
    ASSERT_TRUE(wait_until([&] { return calls.load() == 1; }));
    std::thread second([&] { waited.emplace(cache->probe("/clips/a.mp4")); });
    first.join();
    second.join();

    EXPECT_TRUE(thrown);
    // The exception reaches the first caller only; the waiting caller then runs the probe itself,
    // which is the second call, and gets its answer.
    EXPECT_EQ(calls.load(), 2);
    ASSERT_TRUE(waited.has_value() && waited->ok());
    EXPECT_EQ(**waited, *RecordingProbe::answer("/clips/a.mp4"));
}

TEST(GenerationProbes, CombinationsRunningAtOnceWaitForOneClipsProbe) {
    test::TempDir dir;
    test::FakeApp app;
    const fs::path shared = "/clips/shared.mp4";
    std::vector<fs::path> firsts;
    for (int i = 1; i <= 4; ++i) firsts.push_back("/clips/first-" + std::to_string(i) + ".mp4");
    // Four combinations, each a distinct first clip followed by the shared clip.
    const GenerateConfig config = config_of({firsts, {shared}}, dir / "out");
    const AppState state = tools(argument_keeping_ffmpeg(dir / "tool"));

    RecordingProbe probe;
    // Only the shared clip is held: until every first clip has been probed once, then 100 ms more
    // so the other combinations arrive while it is still pending.
    probe.gate = [&](const std::string& path) {
        if (path != shared.string()) return;
        // All four combinations are past their first clip, so three of them ask for this one
        // while it is being probed.
        EXPECT_TRUE(wait_until([&] {
            return std::all_of(firsts.begin(), firsts.end(), [&](const fs::path& p) { return probe.calls_of(p) == 1; });
        }));
        std::this_thread::sleep_for(100ms);
    };
    auto result = run_generation(app, state, config, real_jobs(state, config, probe.as_probe()));
    ASSERT_TRUE(result.ok());

    EXPECT_EQ(result->total_generated, 4u);
    // The three combinations that arrived during the pending probe reused it and did not probe
    // again.
    EXPECT_EQ(probe.calls_of(shared), 1);
    EXPECT_EQ(kept_renders(dir / "tool"), renders_probing_every_clip(config));
}

TEST_F(GenerationRun, ProbesEachClipOncePerRunAndAfreshInTheNext) {
    // A real ffprobe that notes what it was asked to read.
    const fs::path asked = out_ / "asked";
    // Appends the last argument, the file being read, to the asked list, then runs the real
    // ffprobe on the same arguments.
    const fs::path ffprobe = test::write_fake_tool(
        out_ / "ffprobe", "for last; do :; done\nprintf '%s\\n' \"$last\" >> '" + asked.string() + "'\nexec " +
                              test::kFfprobe.string() + " \"$@\"");
    const fs::path a = test::make_clip(out_ / "a.mp4", {.width = 160, .height = 120, .duration = 1.0});
    const fs::path b = test::make_clip(out_ / "b.mp4", {.width = 160, .height = 120, .duration = 1.0});
    auto times_asked = [&] {
        std::map<std::string, int> counts;
        std::istringstream lines(test::slurp(asked));
        for (std::string line; std::getline(lines, line);) ++counts[line];
        return counts;
    };
    auto durations = [](const CompletePayload& done) {
        std::map<std::string, double> by_name;
        for (const auto& r : done.records) by_name[r.filename] = r.total_duration_sec.value_or(-1);
        return by_name;
    };

    // Sections {a, b} and {a} give two combinations, (a, a) then (b, a); a is probed once even
    // though both sections use it.
    auto first = generate_combinations(app_, tools(test::kFfmpeg, ffprobe), config_of({{a, b}, {a}}, out_ / "one"));
    ASSERT_TRUE(first.ok()) << first.error();
    using Counts = std::map<std::string, int>;
    const std::string one = (out_ / "one").string(), two = (out_ / "two").string();
    EXPECT_EQ(times_asked(), (Counts{{a, 1}, {b, 1}, {one + "/ad_0001.mp4", 1}, {one + "/ad_0002.mp4", 1}}));
    // Two one-second uses of a make about 2 s.
    EXPECT_NEAR(durations(*first)["ad_0001.mp4"], 2.0, 0.15);

    // The clip changes between runs; the next run reads it again.
    test::make_clip(a, {.width = 160, .height = 120, .duration = 2.0});
    auto second = generate_combinations(app_, tools(test::kFfmpeg, ffprobe), config_of({{a, b}, {a}}, out_ / "two"));
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(times_asked(), (Counts{{a, 2},
                                     {b, 2},
                                     {one + "/ad_0001.mp4", 1},
                                     {one + "/ad_0002.mp4", 1},
                                     {two + "/ad_0001.mp4", 1},
                                     {two + "/ad_0002.mp4", 1}}));
    EXPECT_NEAR(durations(*second)["ad_0001.mp4"], 4.0, 0.15);
    EXPECT_NEAR(durations(*second)["ad_0002.mp4"], 3.0, 0.15);
}

}  // namespace
}  // namespace montavo::commands
