// Reads a ~5 MB project file into a ProjectFile and writes it back indented, next to
// nlohmann::json parsing the same text into its DOM in the same run. Prints MB/s and the
// ratio of our typed read to nlohmann's untyped parse (goal: at least 1.5).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "records.h"

using namespace montavo;

namespace {

// Builds 200 sections of 100 clips, 20000 clips in all. Every third clip gets a start trim of
// 0.25*c and every fourth an end trim of 10 + c/7, so c = 12 gets 3.0 and about 11.71.
ProjectFile make_project() {
    ProjectFile project;
    project.name = "Benchmark project";
    for (int s = 0; s < 200; ++s) {
        Section section{fmt::format("section_1765950000000_{}", s + 1), fmt::format("Section {}", s + 1), {}};
        for (int c = 0; c < 100; ++c) {
            Clip clip;
            clip.path = fmt::format("/home/editor/Videos/campaign-2026/section_{:03}/take_{:03} (final cut).mp4", s, c);
            clip.display_name = fmt::format("take_{:03} (final).mp4", c);
            if (c % 3 == 0) clip.trim_start_secs = 0.25 * c;
            if (c % 4 == 0) clip.trim_end_secs = 10.0 + c / 7.0;
            section.clips.push_back(std::move(clip));
        }
        project.sections.push_back(std::move(section));
    }
    project.settings.output_dir = "/home/editor/Videos/campaign/out";
    project.settings.naming_pattern = "{index}_{sections}.mp4";
    project.settings.target_width = 1080;
    project.settings.target_height = 1920;
    project.settings.audio_settings = AudioSettings{"/home/editor/Music/bed.mp3", 80, 100, true, MusicBehavior::Loop};
    return project;
}

// Best of `rounds` runs, in seconds.
template <class F>
double best_time(int rounds, F&& f) {
    // Any real round is shorter than this start, so the first round replaces it.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main() {
    const auto path = std::filesystem::temp_directory_path() / fmt::format("montavo-bench-{}.vcproj", getpid());
    {
        std::ofstream out(path, std::ios::binary);
        // The scope closes the stream, so the file is complete before it is read back.
        out << json::write_indented(make_project());
    }
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    std::filesystem::remove(path);
    // Decimal megabytes, so the MB/s figures use 1e6 bytes.
    const double mb = static_cast<double>(text.size()) / 1e6;

    const int rounds = 15;
    // Each timed body adds a size to sink, and sink is printed, so the parses feed output and are
    // not dropped.
    std::size_t sink = 0;
    double ours = best_time(rounds, [&] {
        auto project = json::read_file<ProjectFile>(text);
        if (!project.ok()) {
            std::fprintf(stderr, "read failed: %s\n", project.error().c_str());
            std::exit(1);
        }
        sink += project->sections.size();
    });
    double theirs = best_time(rounds, [&] {
        auto dom = nlohmann::json::parse(text);
        sink += dom.size();
    });
    // One more untimed read gives the record that the write timing serialises.
    auto project = json::read_file<ProjectFile>(text).value();
    double write = best_time(rounds, [&] { sink += json::write_indented(project).size(); });

    // Above 1 means the typed read is faster: 0.08 s for nlohmann against 0.04 s for the typed
    // read gives 2.0.
    const double ratio = theirs / ours;
    std::printf("project file: %.2f MB, 200 sections of 100 clips (checksum %zu)\n", mb, sink);
    std::printf("read into ProjectFile     %8.1f MB/s\n", mb / ours);
    std::printf("nlohmann::json::parse     %8.1f MB/s\n", mb / theirs);
    std::printf("write indented            %8.1f MB/s\n", mb / write);
    std::printf("ratio typed read / nlohmann parse: %.2f (goal >= 1.5: %s)\n", ratio, ratio >= 1.5 ? "met" : "missed");
    return 0;
}
