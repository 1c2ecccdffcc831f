/*
 * Makes test media by running the real ffmpeg on lavfi sources, writes shell scripts that stand in
 * for tools, and turns the real ffprobe's JSON into MediaFacts. Every ffmpeg fixture goes through
 * run_ffmpeg_for_fixture, which adds quiet overwrite flags and the output path. A failed start or
 * encode is recorded as a gtest failure instead of being thrown, and the caller gets the path back
 * either way. probe_facts fills any missing field with an empty string or 0, so checks compare
 * against those values.
 */
#include "support/media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process.h"

namespace montavo::test {

namespace fs = std::filesystem;

namespace {

bool run_ffmpeg_for_fixture(const fs::path& output, std::vector<std::string> args) {
    // "-y" overwrites an existing output. The output path goes last because ffmpeg reads the
    // trailing argument as the output file.
    args.insert(args.begin(), {"-hide_banner", "-v", "error", "-y"});
    args.push_back(output.string());
    auto run = platform::run_captured(kFfmpeg, args);
    if (!run) {
        ADD_FAILURE() << "could not start ffmpeg: " << run.error();
        return false;
    }
    if (!run->status.success()) {
        ADD_FAILURE() << "ffmpeg could not make " << output << ": " << run->stderr_bytes;
        return false;
    }
    return true;
}

std::string seconds(double value) { return fmt::format("{}", value); }

std::string tone_source(double duration, int sample_rate) {
    return fmt::format("sine=frequency=440:sample_rate={}:duration={}", sample_rate, seconds(duration));
}

}  // namespace

fs::path make_clip(const fs::path& path, const ClipOptions& o) {
    std::vector<std::string> args;
    int inputs = 0;
    // The value -1 marks a stream that was not made. "inputs" counts the -i arguments in order, so
    // each saved index is that input's position, e.g. video 0, audio 1, second 2, or audio 0 for
    // audio_only.
    int video = -1, audio = -1, second = -1;
    if (!o.audio_only) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 fmt::format("testsrc2=size={}x{}:rate={}:duration={}", o.width, o.height, o.rate,
                                             seconds(o.duration))});
        video = inputs++;
    }
    if (o.audio || o.audio_only) {
        args.insert(args.end(), {"-f", "lavfi", "-i", tone_source(o.duration, o.sample_rate)});
        audio = inputs++;
    }
    if (o.second_video && !o.audio_only) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 fmt::format("color=c=red:size={}x{}:rate={}:duration={}", o.width / 2 * 2,
                                             o.height / 2 * 2, o.rate, seconds(o.duration))});
        second = inputs++;
    }
    // Only inputs that were made get a -map, and the order of the -map calls fixes the order of
    // streams in the output.
    const auto map = [&](int input, const char* kind) {
        if (input >= 0) args.insert(args.end(), {"-map", fmt::format("{}:{}", input, kind)});
    };
    if (o.audio_first) {
        map(audio, "a");
        map(video, "v");
    } else {
        map(video, "v");
        map(audio, "a");
    }
    // The second picture is always mapped last, after both the first picture and the sound.
    map(second, "v");
    if (video >= 0) args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    if (audio >= 0) args.insert(args.end(), {"-ac", std::to_string(o.channels), "-ar", std::to_string(o.sample_rate)});
    // Other extensions are left to ffmpeg's default codecs for that container.
    if (path.extension() == ".mp4" || path.extension() == ".mov" || path.extension() == ".mkv") {
        if (video >= 0) args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast"});
        if (audio >= 0) args.insert(args.end(), {"-c:a", "aac"});
    }
    // "-t" caps the output at the requested length whatever the sources produce.
    args.insert(args.end(), {"-t", seconds(o.duration)});
    run_ffmpeg_for_fixture(path, std::move(args));
    return path;
}

fs::path make_tone(const fs::path& path, double duration, int sample_rate, int channels) {
    run_ffmpeg_for_fixture(path, {"-f", "lavfi", "-i", tone_source(duration, sample_rate), "-ac",
                                  std::to_string(channels), "-ar", std::to_string(sample_rate)});
    return path;
}

fs::path make_image(const fs::path& path, int width, int height) {
    // "-frames:v 1" writes a single frame; the extension picks the image format.
    run_ffmpeg_for_fixture(path, {"-f", "lavfi", "-i", fmt::format("testsrc2=size={}x{}", width, height),
                                  "-frames:v", "1"});
    return path;
}

fs::path write_fake_tool(const fs::path& path, std::string_view body) {
    const std::string text = fmt::format("#!/bin/sh\n{}\n", body);
    // Close-on-exec, so no child started meanwhile holds the script open for writing
    // (which would make running it fail with "Text file busy").
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    // The script is written in one write call; a short write counts as a failure.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) ADD_FAILURE() << "cannot write " << path;
    ::chmod(path.c_str(), 0755);
    return path;
}

const StreamFacts* MediaFacts::first(std::string_view codec_type) const {
    for (const auto& s : streams) {
        // Attached pictures, such as cover art, are skipped only when looking for "video", so an
        // album image is not taken for the clip's picture.
        if (s.codec_type == codec_type && !(codec_type == "video" && s.attached_pic)) return &s;
    }
    return nullptr;
}

MediaFacts probe_facts(const fs::path& path) {
    MediaFacts facts;
    auto run = platform::run_captured(
        kFfprobe, {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path.string()});
    if (!run || !run->status.success()) {
        ADD_FAILURE() << "ffprobe cannot read " << path << ": " << (run ? run->stderr_bytes : run.error());
        return facts;
    }
    // With exceptions disabled, bad JSON gives a discarded value instead of a throw.
    const auto report = nlohmann::json::parse(run->stdout_bytes, nullptr, false);
    if (report.is_discarded()) {
        ADD_FAILURE() << "ffprobe printed no JSON for " << path;
        return facts;
    }
    const auto text = [](const nlohmann::json& o, const char* key) -> std::string {
        return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
    };
    // ffprobe prints many numbers as strings, e.g. "duration": "2.500000" or "sample_rate":
    // "44100". Those are parsed with strtod, and a missing key gives 0.
    const auto number = [&](const nlohmann::json& o, const char* key) -> double {
        if (o.contains(key) && o[key].is_number()) return o[key].get<double>();
        const std::string t = text(o, key);
        return t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
    };
    if (report.contains("format")) {
        facts.format_name = text(report["format"], "format_name");
        facts.duration = number(report["format"], "duration");
    }
    // A report without "streams" iterates an empty array.
    for (const auto& s : report.value("streams", nlohmann::json::array())) {
        StreamFacts f;
        f.codec_type = text(s, "codec_type");
        f.codec_name = text(s, "codec_name");
        f.pix_fmt = text(s, "pix_fmt");
        f.avg_frame_rate = text(s, "avg_frame_rate");
        f.width = static_cast<int>(number(s, "width"));
        f.height = static_cast<int>(number(s, "height"));
        f.sample_rate = static_cast<int>(number(s, "sample_rate"));
        f.channels = static_cast<int>(number(s, "channels"));
        f.duration = number(s, "duration");
        // ffprobe marks cover art with disposition.attached_pic set to 1.
        if (s.contains("disposition")) f.attached_pic = s["disposition"].value("attached_pic", 0) == 1;
        facts.streams.push_back(f);
    }
    return facts;
}

bool has_child_processes() {
    siginfo_t info{};
    // WNOWAIT leaves a zombie in place, so the check itself never hides one.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace montavo::test
