#include "commands/generate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "ffmpeg/poster.h"
#include "ffmpeg/probe.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace montavo::commands {

namespace {

enum class JobEnd { Succeeded, Failed, Abnormal };

struct JobOutcome {
    JobEnd end = JobEnd::Abnormal;
    std::string error;
    std::optional<double> duration;
};

// Where finished jobs report back; the run's own thread takes them one at a time.
class CompletionQueue {
public:
    void push(std::size_t slot, JobOutcome outcome) {
        {
            std::lock_guard lock(mutex_);
            done_.emplace_back(slot, std::move(outcome));
        }
        ready_.notify_one();
    }

    std::pair<std::size_t, JobOutcome> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !done_.empty(); });
        auto next = std::move(done_.front());
        done_.pop_front();
        return next;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::size_t, JobOutcome>> done_;
};

void send(const AppHandle& app, const char* event, std::string payload) {
    // An event that cannot be delivered changes nothing in the run.
    try {
        app.events().emit(event, std::move(payload));
    } catch (...) {
    }
}

// The job of one combination: render, then measure when the render succeeded. Runs on a thread
// of its own and never throws.
JobOutcome run_job(const RunJobs& jobs, const PreparedCombination& combination) {
    JobOutcome outcome;
    try {
        Result<void> rendered = jobs.render(combination);
        if (!rendered) {
            outcome.end = JobEnd::Failed;
            outcome.error = rendered.error();
            return outcome;
        }
        outcome.end = JobEnd::Succeeded;
    } catch (...) {
        outcome.end = JobEnd::Abnormal;
        return outcome;
    }
    try {
        outcome.duration = jobs.measure(combination.output_path);
    } catch (...) {
        outcome.duration.reset();
    }
    return outcome;
}

// Two spellings of one file ("out//a.mp4", "out/./a.mp4") must count as one path.
std::string path_key(const std::string& output_path) {
    return std::filesystem::path(output_path).lexically_normal().native();
}

}  // namespace

std::string join_output_path(const std::string& output_dir, const std::string& output_name) {
    if (!output_name.empty() && output_name.front() == '/') return output_name;
    if (output_dir.empty() || output_dir.back() == '/') return output_dir + output_name;
    return output_dir + "/" + output_name;
}

PreparedCombination prepare_combination(const GenerateConfig& config, const Combination& combination,
                                        std::size_t index) {
    PreparedCombination prepared;
    prepared.index = index;
    for (std::size_t k = 0; k < combination.size(); ++k) {
        const Section& section = config.sections[k];
        const Clip& clip = section.clips[combination[k]];
        prepared.clip_inputs.push_back(ClipInput{clip.path, clip.trim_start_secs, clip.trim_end_secs});
        prepared.section_clip_pairs.push_back(SectionClipPair{section.name, clip.display_name, clip.path});
    }
    prepared.output_name = build_output_name(config, combination, index);
    prepared.output_path = join_output_path(config.output_dir, prepared.output_name);
    return prepared;
}

ffmpeg::ClipMeta clip_meta_from_input(const ClipInput& input, const Result<ClipInfo>& probe) {
    ffmpeg::ClipMeta meta;
    meta.path = input.path;
    const double probed = probe ? probe->duration_secs : 0.0;
    meta.has_audio = probe ? probe->has_audio : false;
    if (input.trim_start_secs) {
        meta.trim_start_secs = input.trim_start_secs;
    } else if (input.trim_end_secs) {
        meta.trim_start_secs = 0.0;
    }
    const double end = input.trim_end_secs.value_or(probed);
    const double duration = end - input.trim_start_secs.value_or(0.0);
    // Negative or not a number (an "nan" duration from the probe) both mean nothing to play.
    meta.duration_secs = duration >= 0.0 ? duration : 0.0;
    return meta;
}

RunJobs real_jobs(const AppState& state, const GenerateConfig& config, ClipProbe probe) {
    RunJobs jobs;
    const std::filesystem::path ffmpeg_path = state.ffmpeg_path;
    std::shared_ptr<std::atomic<bool>> cancel_flag = state.cancel_flag;
    // The request is copied once per run; every job reads it through this one shared copy.
    auto request = std::make_shared<const GenerateConfig>(config);
    if (!probe) {
        probe = [ffprobe_path = state.ffprobe_path](const std::string& path) {
            return ffmpeg::probe_clip(ffprobe_path, path);
        };
    }
    auto clip_probes = std::make_shared<ProbeCache>(probe);

    jobs.render = [=](const PreparedCombination& combination) -> Result<void> {
        std::vector<ffmpeg::ClipMeta> clips;
        clips.reserve(combination.clip_inputs.size());
        for (const ClipInput& input : combination.clip_inputs) {
            clips.push_back(clip_meta_from_input(input, clip_probes->probe(input.path)));
        }
        if (auto rendered = ffmpeg::concatenate_clips(ffmpeg_path, clips, combination.output_path,
                                                      request->target_width, request->target_height,
                                                      request->scale_mode, request->audio_settings,
                                                      cancel_flag.get());
            !rendered) {
            return rendered;
        }
        if (request->thumbnail_path) {
            return ffmpeg::embed_thumbnail(ffmpeg_path, combination.output_path, *request->thumbnail_path);
        }
        return {};
    };
    // An output is new with every render, so it is always measured afresh.
    jobs.measure = [probe](const std::string& output_path) -> std::optional<double> {
        auto probed = probe(output_path);
        if (!probed) return std::nullopt;
        return probed->duration_secs;
    };
    return jobs;
}

Result<CompletePayload> generate_combinations(const AppHandle& app, const AppState& state, GenerateConfig config) {
    const RunJobs jobs = real_jobs(state, config);
    return run_generation(app, state, config, jobs);
}

Result<CompletePayload> run_generation(const AppHandle& app, const AppState& state, const GenerateConfig& config,
                                       const RunJobs& jobs) {
    // Cleared before any check, so even a refused run drops a cancel request made before it.
    std::shared_ptr<std::atomic<bool>> cancel_flag = state.cancel_flag;
    if (!cancel_flag) cancel_flag = std::make_shared<std::atomic<bool>>(false);
    cancel_flag->store(false, std::memory_order_seq_cst);

    const std::vector<Combination> combinations = cartesian_product(config.sections);
    const auto total = static_cast<std::uint32_t>(combinations.size());
    if (total == 0) return fail("No combinations to generate. Ensure all sections have at least one clip.");

    if (auto made = platform::create_dir_all(config.output_dir); !made) {
        return fail(fmt::format("Failed to create output directory: {}", made.error()));
    }

    send(app, kProgressEvent, json::write_compact(ProgressPayload{0, total, ""}));

    std::atomic<std::uint32_t> completed_count{0};
    std::atomic<std::uint32_t> failed_count{0};
    std::mutex records_mutex;
    std::vector<CombinationRecord> records;
    std::mutex errors_mutex;
    std::vector<std::string> errors;

    CompletionQueue queue;
    struct Slot {
        PreparedCombination combination;
        std::thread worker;
    };
    // Combinations in progress by slot number: running, or waiting for their output path.
    std::map<std::size_t, Slot> in_progress;
    std::size_t next_slot = 0;
    // Output paths being written, with the combinations queued behind each.
    std::unordered_map<std::string, std::deque<std::size_t>> busy_paths;

    // The bookkeeping of one ended combination, always on this thread, so progress counts rise
    // by exactly one from event to event.
    auto finish = [&](const PreparedCombination& combination, JobOutcome outcome) {
        if (outcome.end == JobEnd::Succeeded) {
            CombinationRecord record{combination.output_name, combination.output_path, combination.section_clip_pairs,
                                     outcome.duration, platform::now_rfc3339_utc()};
            std::lock_guard lock(records_mutex);
            records.push_back(std::move(record));
        }
        const std::uint32_t current = completed_count.fetch_add(1) + 1;
        send(app, kProgressEvent, json::write_compact(ProgressPayload{current, total, combination.output_name}));
        if (outcome.end == JobEnd::Failed) {
            failed_count.fetch_add(1);
            std::lock_guard lock(errors_mutex);
            if (errors.size() < 5) errors.push_back(std::move(outcome.error));
        }
    };

    // Starts the job of a slot; a thread that cannot be had ends the combination abnormally.
    auto start = [&](std::size_t slot) {
        Slot& entry = in_progress.at(slot);
        try {
            entry.worker = std::thread([&jobs, &queue, slot, &combination = entry.combination] {
                queue.push(slot, run_job(jobs, combination));
            });
            return true;
        } catch (...) {
            return false;
        }
    };

    // Ends a slot and hands its output path to the next combination waiting for it, if any.
    std::function<void(std::size_t)> release;
    auto begin_or_wait = [&](std::size_t slot) {
        const std::string key = path_key(in_progress.at(slot).combination.output_path);
        auto [queued, first] = busy_paths.try_emplace(key);
        if (!first) {
            queued->second.push_back(slot);
            return;
        }
        if (!start(slot)) {
            finish(in_progress.at(slot).combination, JobOutcome{});
            release(slot);
        }
    };
    release = [&](std::size_t slot) {
        const std::string key = path_key(in_progress.at(slot).combination.output_path);
        in_progress.erase(slot);
        auto busy = busy_paths.find(key);
        while (!busy->second.empty()) {
            const std::size_t waiting = busy->second.front();
            busy->second.pop_front();
            // It starts only now, so it looks at the cancel flag only now.
            if (cancel_flag->load(std::memory_order_seq_cst)) {
                in_progress.erase(waiting);
                continue;
            }
            if (start(waiting)) return;
            finish(in_progress.at(waiting).combination, JobOutcome{});
            in_progress.erase(waiting);
        }
        busy_paths.erase(busy);
    };

    std::size_t next_index = 0;
    while (next_index < combinations.size() || !in_progress.empty()) {
        while (in_progress.size() < kRunWindow && next_index < combinations.size()) {
            const std::size_t index = next_index++;
            // A cancelled run skips what it has not started: no job, no event, no count.
            if (cancel_flag->load(std::memory_order_seq_cst)) continue;
            const std::size_t slot = next_slot++;
            in_progress.emplace(slot, Slot{prepare_combination(config, combinations[index], index), {}});
            begin_or_wait(slot);
        }
        if (in_progress.empty()) continue;

        auto [slot, outcome] = queue.pop();
        Slot& entry = in_progress.at(slot);
        entry.worker.join();
        finish(entry.combination, std::move(outcome));
        release(slot);
    }

    CompletePayload payload;
    const std::uint32_t completed = completed_count.load();
    payload.failed_count = failed_count.load();
    payload.total_generated = completed - payload.failed_count;
    payload.output_dir = config.output_dir;
    payload.cancelled = cancel_flag->load(std::memory_order_seq_cst);
    {
        std::lock_guard lock(records_mutex);
        payload.records = records;
    }
    {
        std::lock_guard lock(errors_mutex);
        payload.errors = errors;
    }
    send(app, kCompleteEvent, json::write_compact(payload));
    return payload;
}

}  // namespace montavo::commands
