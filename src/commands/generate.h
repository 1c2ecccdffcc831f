#pragma once
// The generation run: every combination of the request rendered to its own video, at most four
// at a time, with progress and completion events and cancellation.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_state.h"
#include "combinations.h"
#include "commands/probe_cache.h"
#include "ffmpeg/concat.h"
#include "records.h"
#include "util/result.h"

namespace montavo::commands {

inline constexpr const char* kProgressEvent = "generation-progress";
inline constexpr const char* kCompleteEvent = "generation-complete";
inline constexpr std::size_t kRunWindow = 4;

// One clip of a combination, as the request gave it.
struct ClipInput {
    std::string path;
    std::optional<double> trim_start_secs;
    std::optional<double> trim_end_secs;
};

// A combination taken into the run: everything its render needs, made when it is taken.
struct PreparedCombination {
    std::size_t index = 0;
    std::vector<ClipInput> clip_inputs;
    std::vector<SectionClipPair> section_clip_pairs;
    std::string output_name;
    std::string output_path;
};

// Renders all combinations of `config`. Returns the summary it also sends as the completion
// event, or a refusal (no combination, output folder not creatable) that sends no event.
Result<CompletePayload> generate_combinations(const AppHandle& app, const AppState& state, GenerateConfig config);

// The output name after the folder with one "/" between; a name starting with "/" stands alone.
std::string join_output_path(const std::string& output_dir, const std::string& output_name);

PreparedCombination prepare_combination(const GenerateConfig& config, const Combination& combination,
                                        std::size_t index);

// The render's view of a clip: trims applied to the probed duration (a failed probe counts as
// 0 seconds without sound).
ffmpeg::ClipMeta clip_meta_from_input(const ClipInput& input, const Result<ClipInfo>& probe);

// The steps a combination runs off the run's own thread. The run takes them as parameters so
// the bookkeeping can be exercised with jobs that fail in ways real tools rarely do.
struct RunJobs {
    // Probes, renders and embeds the poster; an error text fails the combination.
    std::function<Result<void>(const PreparedCombination&)> render;
    // Measures the finished output; nothing when it cannot.
    std::function<std::optional<double>(const std::string& output_path)> measure;
};

// The real steps, with the tools of `state` and the request's settings. `probe` reads clips and
// outputs (ffprobe of `state` when empty). Each clip path is probed once for the life of the
// jobs, so every run makes its own: a clip replaced between runs is seen afresh.
RunJobs real_jobs(const AppState& state, const GenerateConfig& config, ClipProbe probe = {});

Result<CompletePayload> run_generation(const AppHandle& app, const AppState& state, const GenerateConfig& config,
                                       const RunJobs& jobs);

}  // namespace montavo::commands
