/*
 * Renders one combination with ffmpeg. build_render_args lists the inputs, with clip i as input i
 * and the optional music as input n, and build_filter_graph must use that numbering. The graph
 * brings each clip to the target size at 30 fps in yuv420p with stereo 44.1 kHz sound, joins them,
 * and applies volume, music and fade. run_ffmpeg starts the process with a thread that drains its
 * error output. It then polls for exit or cancellation and deletes the output file on every
 * outcome except success.
 */
#include "ffmpeg/concat.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/process.h"
#include "util/utf8.h"

namespace montavo::ffmpeg {

namespace fs = std::filesystem;

namespace {

// run_ffmpeg waits at most this long per turn, so a cancellation is noticed within about 100 ms.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Fixed notation never uses an exponent: with a precision there are exactly that many decimals, so
// 0.5 becomes "0.500", and without one it is the shortest round-trip text, so 0.5 becomes "0.5"
// and 1.0 becomes "1". The largest double has 309 integer digits, which fits the buffer.
std::string to_chars_text(double value, std::optional<int> precision) {
    char buffer[512];
    const auto result = precision ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, *precision)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return fmt::format("{}", value);  // cannot happen for 512 bytes
    return std::string(buffer, result.ptr);
}

// Unlinks only a file: a failed render must never take a folder with it. Failures are ignored.
void remove_output(const fs::path& output_path) { ::unlink(output_path.c_str()); }

}  // namespace

std::string three_decimals(double value) { return to_chars_text(value, 3); }

std::string shortest_decimal(double value) { return to_chars_text(value, std::nullopt); }

// Expects at least one clip, since the single-clip branch names [v0] and [a0]; concatenate_clips
// rejects an empty list before calling.
std::string build_filter_graph(const std::vector<ClipMeta>& clips, std::uint32_t w, std::uint32_t h,
                               ScaleMode scale_mode, const std::optional<AudioSettings>& audio) {
    const std::size_t n = clips.size();
    std::vector<std::string> chains;
    // n picture chains, n sound chains, and at most five more: the join, then either one volume
    // chain or the clip volume, music volume, mix and fade or anull.
    chains.reserve(2 * n + 5);
    for (std::size_t i = 0; i < n; ++i) {
        // Cover scales until both sides reach the target and crops the centre, so 1920×1080 into
        // 1080×1920 becomes about 3413×1920 before the crop. The other mode fits inside and pads
        // centred with black, giving about 1080×608 there. setsar, fps and format make every
        // segment alike for concat.
        if (scale_mode == ScaleMode::Cover) {
            chains.push_back(fmt::format("[{}:v]scale={}:{}:force_original_aspect_ratio=increase,crop={}:{},"
                                         "setsar=1,fps=30,format=yuv420p[v{}]",
                                         i, w, h, w, h, i));
        } else {
            chains.push_back(fmt::format("[{}:v]scale={}:{}:force_original_aspect_ratio=decrease,"
                                         "pad={}:{}:(ow-iw)/2:(oh-ih)/2:black,setsar=1,fps=30,format=yuv420p[v{}]",
                                         i, w, h, w, h, i));
        }
    }
    // The sum of effective durations places the fade-out.
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += clips[i].duration_secs;
        if (clips[i].has_audio) {
            chains.push_back(
                fmt::format("[{}:a]aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo[a{}]", i, i));
        } else {
            // A clip without sound gets silence of its own duration, so every concat segment has a
            // sound pad; atrim bounds the otherwise endless anullsrc.
            chains.push_back(fmt::format("anullsrc=r=44100:cl=stereo,atrim=duration={}[a{}]",
                                         shortest_decimal(clips[i].duration_secs), i));
        }
    }
    std::string joined_sound;
    // One clip bypasses concat: its picture passes through null and its sound [a0] is used
    // directly.
    if (n >= 2) {
        std::string pairs;
        for (std::size_t i = 0; i < n; ++i) pairs += fmt::format("[v{}][a{}]", i, i);
        chains.push_back(fmt::format("{}concat=n={}:v=1:a=1[vout][aconcat]", pairs, n));
        joined_sound = "[aconcat]";
    } else {
        chains.push_back("[v0]null[vout]");
        joined_sound = "[a0]";
    }
    // Volumes are percentages: 50 gives "0.5" and 100 gives "1"; without audio settings the gain
    // is 1.
    const double clip_gain = audio ? static_cast<double>(audio->original_volume) / 100.0 : 1.0;
    if (!audio || !audio->music_path) {
        chains.push_back(fmt::format("{}volume={}[aout]", joined_sound, shortest_decimal(clip_gain)));
    } else {
        const double music_gain = static_cast<double>(audio->music_volume) / 100.0;
        chains.push_back(fmt::format("{}volume={}[aclip]", joined_sound, shortest_decimal(clip_gain)));
        // Input n is the music, because build_render_args adds it after the n clip inputs.
        chains.push_back(fmt::format("[{}:a]volume={}[amusic]", n, shortest_decimal(music_gain)));
        // Trim ends the mix with the shorter input. "first" follows the clip sound, so music
        // looped with -stream_loop -1 is cut at the video's end.
        chains.push_back(fmt::format("[aclip][amusic]amix=inputs=2:duration={}[amixed]",
                                     audio->music_behavior == MusicBehavior::Trim ? "shortest" : "first"));
        // A 2-second fade starts at total minus 2, so 15 s gives st=13. For 2 s or less, anull
        // still produces [aout] so that -map finds it.
        if (audio->fade_out && total > 2.0) {
            chains.push_back(fmt::format("[amixed]afade=t=out:st={}:d=2[aout]", shortest_decimal(total - 2.0)));
        } else {
            chains.push_back("[amixed]anull[aout]");
        }
    }
    return fmt::format("{}", fmt::join(chains, ";"));
}

std::vector<std::string> build_render_args(const std::vector<ClipMeta>& clips, const fs::path& output_path,
                                           std::uint32_t target_width, std::uint32_t target_height,
                                           ScaleMode scale_mode, const std::optional<AudioSettings>& audio) {
    std::vector<std::string> args;
    for (const auto& clip : clips) {
        // -ss and -t before -i are input options that seek within that file and limit how much is
        // read; a trim start of 1.5 and a duration of 4 give "-ss 1.500 -t 4.000". Clips without
        // trim_start_secs are read whole.
        if (clip.trim_start_secs) {
            args.insert(args.end(),
                        {"-ss", three_decimals(*clip.trim_start_secs), "-t", three_decimals(clip.duration_secs)});
        }
        args.insert(args.end(), {"-i", clip.path});
    }
    if (audio && audio->music_path) {
        // -stream_loop -1 repeats the music without end and must come before its -i to apply to
        // it.
        if (audio->music_behavior == MusicBehavior::Loop) args.insert(args.end(), {"-stream_loop", "-1"});
        args.insert(args.end(), {"-i", *audio->music_path});
    }
    args.insert(args.end(), {"-filter_complex",
                             build_filter_graph(clips, target_width, target_height, scale_mode, audio)});
    // Maps the graph's final labels, encodes H.264 at CRF 23 with AAC stereo at 44.1 kHz, and -y
    // lets an existing file at output_path be overwritten.
    args.insert(args.end(), {"-map", "[vout]", "-map", "[aout]"});
    args.insert(args.end(), {"-c:v", "libx264", "-crf", "23", "-preset", "fast", "-c:a", "aac", "-ar", "44100",
                             "-ac", "2", "-y", output_path.string()});
    return args;
}

Result<void> concatenate_clips(const fs::path& ffmpeg_path, const std::vector<ClipMeta>& clips,
                               const fs::path& output_path, std::uint32_t target_width, std::uint32_t target_height,
                               ScaleMode scale_mode, const std::optional<AudioSettings>& audio_settings,
                               const std::atomic<bool>* cancel_flag) {
    // Checked before anything is created, so an empty list leaves no folder behind.
    if (clips.empty()) return fail("No clips to concatenate");
    // A bare file name has an empty parent and is written to the working directory without
    // creating a folder.
    if (const fs::path parent = output_path.parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return fail(fmt::format("Failed to create output directory: {}", ec.message()));
    }
    return run_ffmpeg(ffmpeg_path,
                      build_render_args(clips, output_path, target_width, target_height, scale_mode, audio_settings),
                      output_path, cancel_flag);
}

namespace {

// The reader thread's body: the whole error output, or an empty text when it is not valid UTF-8.
std::string stderr_reader(platform::UniqueFd pipe) {
    std::string text;
    (void)platform::read_to_end(pipe.get(), text);  // a failure keeps what came before it
    // Closes the read end as soon as the text is complete.
    pipe.reset();
    // Invalid UTF-8 yields an empty text, so the failure message then carries no ffmpeg lines.
    if (!is_valid_utf8(text)) return {};
    return text;
}

}  // namespace

// For "a\r\nb\nc\n" with count 2 the lines are a, b and c, giving "b\nc". After a final "\n", from
// equals the size and the loop ends. Empty text or a count of 0 gives "". Blank lines inside are
// kept, and a "\r" survives only on a last line without "\n".
std::string last_lines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = text.substr(from);
            end = text.size();
        } else {
            line = text.substr(from, end - from);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        lines.push_back(line);
        from = end + 1;
    }
    // With fewer lines than count, all of them are returned.
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += '\n';
        out += lines[i];
    }
    return out;
}

Result<void> run_ffmpeg(const fs::path& ffmpeg_path, const std::vector<std::string>& args, const fs::path& output_path,
                        const std::atomic<bool>* cancel_flag) {
    auto spawned = platform::Child::spawn(ffmpeg_path, args, {platform::Stdio::Null, platform::Stdio::Pipe});
    if (!spawned) return fail(fmt::format("Failed to spawn ffmpeg: {}", spawned.error()));
    platform::Child child = std::move(spawned).value();

    // ffmpeg writes progress to its error output for as long as it runs; a thread of its own
    // drains it so the pipe never fills and stalls the render.
    std::promise<std::string> reader_text;
    // The future stays here and receives either the text or the reader's exception.
    std::future<std::string> reader_result = reader_text.get_future();
    std::thread reader;
    try {
        // The pipe moves into the thread, which becomes its only owner. Both catches keep any
        // exception from leaving the thread function, where it would call std::terminate.
        reader = std::thread([text = std::move(reader_text), pipe = child.take_stderr()]() mutable {
            try {
                text.set_value(stderr_reader(std::move(pipe)));
            } catch (...) {
                try {
                    text.set_exception(std::current_exception());
                } catch (...) {
                }
            }
        });
    } catch (const std::system_error& e) {
        // Without a reader nobody would drain the pipe: stop ffmpeg rather than leave it stalled.
        (void)child.kill();
        (void)child.wait();
        remove_output(output_path);
        return fail(fmt::format("Failed to start reading ffmpeg's output: {}", e.code().message()));
    }
    // Called only after ffmpeg has exited. get rethrows an exception the reader stored, and that
    // is turned into an empty tail.
    const auto finish_reader = [&]() -> std::string {
        reader.join();
        try {
            return reader_result.get();
        } catch (...) {
            return {};  // the reader ended abnormally: no tail
        }
    };

    // Each turn checks cancellation, then asks without blocking whether ffmpeg ended: an error, an
    // exit status, or still running. Every return joins or detaches the reader, because destroying
    // a joinable std::thread calls std::terminate.
    for (;;) {
        if (cancel_flag && cancel_flag->load()) {
            (void)child.kill();
            (void)child.wait();
            remove_output(output_path);
            // Its text is not wanted; it ends by itself once the pipe closes, and nothing that
            // still holds the pipe open can delay the cancellation.
            reader.detach();
            return fail("Generation cancelled");
        }
        // An empty optional inside a successful result means ffmpeg is still running.
        auto state = child.try_wait();
        if (!state) {
            remove_output(output_path);
            // Unsupervised, ffmpeg could outlive the application: stop it (through its pidfd,
            // so no recycled pid is ever hit).
            (void)child.kill();
            // Detached for the same reason as on cancellation: a joinable thread must not be
            // destroyed.
            reader.detach();
            return fail(fmt::format("Error waiting for ffmpeg: {}", state.error()));
        }
        if (const auto& status = *state) {
            const std::string text = finish_reader();
            // On success the output stays and the collected error text is dropped.
            if (status->success()) return {};
            remove_output(output_path);
            // The message gives the exit status and at most the last 10 lines of ffmpeg's error
            // output.
            return fail(fmt::format("ffmpeg failed (exit {}):\n{}", platform::exit_status_text(*status),
                                    last_lines(text, 10)));
        }
        // Returns early when ffmpeg exits, so success is seen without waiting out the interval.
        child.wait_for_exit(kPollInterval);
    }
}

}  // namespace montavo::ffmpeg
