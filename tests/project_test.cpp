/*
 * Checks project files and open_in_finder. save_project writes a ProjectFile as JSON that
 * load_project reads back into an equal value, filling defaults for absent settings and dropping
 * unknown clip keys. The tests pin down the error messages, a save that replaces the whole file or
 * none of it, writing through links and into devices, and kept permissions. open_in_finder is run
 * against a scripted xdg-open found through PATH.
 */
#include "commands/project.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/media.h"
#include "support/scoped.h"
#include "support/temp_dir.h"

namespace montavo::commands {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::put;
using test::slurp;
using namespace std::chrono_literals;

// The sample mixes non-ASCII text, quotes inside a path, and clips with both optional numbers,
// with neither, and with only the second, so that each form is saved and loaded.
ProjectFile sample_project() {
    ProjectFile project;
    project.name = "Spring sale – 春";
    project.sections = {
        {"section_1_1", "Hook", {{"/clips/h1.mp4", "h1.mp4", 1.5, 4.25}, {"/clips/h \"2\".mp4", "h \"2\".mp4", {}, {}}}},
        {"section_1_2", "Body", {{"/clips/b1.mov", "b1.mov", {}, 3.0}}},
    };
    project.settings.output_dir = "/home/me/out";
    project.settings.naming_pattern = "ad_{index}";
    project.settings.naming_mode = NamingMode::Named;
    project.settings.target_width = 1080;
    project.settings.target_height = 1920;
    project.settings.scale_mode = ScaleMode::Cover;
    project.settings.thumbnail_path = "/home/me/poster.png";
    project.settings.audio_settings = AudioSettings{"/home/me/song.mp3", 30, 70, true, MusicBehavior::PlayOnce};
    return project;
}

TEST(ProjectFiles, SaveLoadSaveGivesTheSameBytes) {
    test::TempDir dir;
    const fs::path first = dir / "a.vcproj", second = dir / "b.vcproj";
    const ProjectFile project = sample_project();

    ASSERT_TRUE(save_project(first.string(), project).ok());
    auto loaded = load_project(first.string());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, project);
    // Saving the loaded copy must reproduce the first file byte for byte, which needs a fixed key
    // order and fixed formatting.
    ASSERT_TRUE(save_project(second.string(), *loaded).ok());

    const std::string bytes = slurp(first);
    EXPECT_EQ(slurp(second), bytes);
    ASSERT_FALSE(bytes.empty());
    // The file ends with the closing brace and no newline, and it carries no UTF-8 byte order
    // mark.
    EXPECT_EQ(bytes.back(), '}');
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_NE(bytes.find("\n  \"name\": "), std::string::npos) << "indented by two spaces";
}

TEST(ProjectFiles, PageKeysOfClipsAreDroppedOnLoad) {
    test::TempDir dir;
    const fs::path file = dir / "p.vcproj";
    put(file, R"({"name": "p", "sections": [{"id": "s", "name": "Hook", "clips": [
        {"id": "clip_1_1", "path": "/c.mp4", "display_name": "c.mp4", "thumbnail": "/t.jpg",
         "info": {"duration_secs": 3}}]}],
      "settings": {"output_dir": "", "naming_pattern": "ad_{index}", "target_width": 1920,
                   "target_height": 1080}})");
    auto loaded = load_project(file.string());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->sections.at(0).clips.size(), 1u);
    // The clip's id, thumbnail and info are ignored on load, and the absent naming_mode and
    // scale_mode default to Template and Fit.
    EXPECT_EQ(loaded->sections[0].clips[0], (Clip{"/c.mp4", "c.mp4", {}, {}}));
    EXPECT_EQ(loaded->settings.naming_mode, NamingMode::Template);
    EXPECT_EQ(loaded->settings.scale_mode, ScaleMode::Fit);

    ASSERT_TRUE(save_project(file.string(), *loaded).ok());
    const std::string saved = slurp(file);
    for (const char* key : {"\"id\": \"clip_1_1\"", "\"thumbnail\"", "\"info\""}) {
        EXPECT_EQ(saved.find(key), std::string::npos) << key;
    }
}

TEST(ProjectFiles, LoadFailuresNameTheirCause) {
    test::TempDir dir;
    const fs::path good = dir / "good.vcproj";
    ASSERT_TRUE(save_project(good.string(), sample_project()).ok());
    const std::string valid = slurp(good);
    put(dir / "latin1.vcproj", "{\"name\": \"caf\xe9\"}");
    put(dir / "trailing.vcproj", valid + " {}");
    put(dir / "missing-key.vcproj", R"({"name": "p", "sections": []})");

    const struct {
        fs::path path;
        std::string prefix;
        std::string detail;
    } cases[] = {
        {dir / "absent.vcproj", "Failed to read project file: ", "No such file or directory"},
        {dir.path(), "Failed to read project file: ", "Is a directory"},
        {dir / "latin1.vcproj", "Failed to read project file: ", "valid UTF-8"},
        {dir / "trailing.vcproj", "Failed to parse project file: ", "line"},
        {dir / "missing-key.vcproj", "Failed to parse project file: ", "missing field `settings`"},
    };
    for (const auto& c : cases) {
        auto result = load_project(c.path.string());
        ASSERT_FALSE(result.ok()) << c.path;
        // rfind from position 0 can match only at the start, so this checks the prefix. The file
        // that is not valid UTF-8 is refused while reading, before any JSON parsing.
        EXPECT_EQ(result.error().rfind(c.prefix, 0), 0u) << result.error();
        EXPECT_NE(result.error().find(c.detail), std::string::npos) << result.error();
    }
}

TEST(ProjectFiles, SaveReplacesTheFileWholeOrNotAtAll) {
    test::TempDir dir;
    const fs::path file = dir / "p.vcproj";
    const ProjectFile project = sample_project();

    // Over a longer file: no trace of the old content.
    put(file, std::string(20000, ' ') + "old");
    ASSERT_TRUE(save_project(file.string(), project).ok());
    EXPECT_EQ(load_project(file.string()).value(), project);
    const std::string saved = slurp(file);

    // A write that fails part-way keeps the previous file intact and leaves nothing beside it.
    ProjectFile bigger = project;
    bigger.sections.resize(200, project.sections[0]);
    Result<void> failed;
    {
        // The limit lets the current size through with 100 bytes to spare, but 200 sections cannot
        // fit, so the write fails part-way; afterwards only the project file may remain in the
        // folder.
        FileSizeLimit limit(saved.size() + 100);
        failed = save_project(file.string(), bigger);
    }
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Failed to write project file: File too large");
    EXPECT_EQ(slurp(file), saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A folder that does not exist is not created.
    auto missing = save_project((dir / "nowhere" / "p.vcproj").string(), project);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Failed to write project file: No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    // A device is written in place, never replaced by a file.
    auto full = save_project("/dev/full", project);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "Failed to write project file: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(ProjectFiles, SaveKeepsALinkAndThePermissions) {
    test::TempDir dir;
    const fs::path real = dir / "real.vcproj", link = dir / "link.vcproj";
    put(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);

    // Saving through the link writes the file it points to, leaves the link a link, and keeps the
    // mode 0640.
    ASSERT_TRUE(save_project(link.string(), sample_project()).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(load_project(real.string()).value(), sample_project());
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(OpenInFinder, HandsThePathToXdgOpenAndReapsIt) {
    test::TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path seen = dir / "seen.txt";
    // The script writes its arguments to a side file and then moves it into place, so the test
    // never reads a half-written file; /bin/mv is named in full because PATH holds only the bin
    // folder.
    test::write_fake_tool(dir / "bin" / "xdg-open", "printf '%s|' \"$@\" > '" + seen.string() + ".tmp'\n/bin/mv '" +
                                                        seen.string() + ".tmp' '" + seen.string() + "'\n");
    {
        test::ScopedEnv path("PATH", (dir / "bin").string());
        ASSERT_TRUE(open_in_finder("/no/such folder; $(reboot)").ok());
    }
    // open_in_finder may return before xdg-open finishes, so the test polls for up to two seconds
    // until the file exists and the child has been reaped.
    for (int i = 0; i < 200 && (!fs::exists(seen) || test::has_child_processes()); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(slurp(seen), "/no/such folder; $(reboot)|");
    EXPECT_FALSE(test::has_child_processes());

    // With PATH naming a folder that does not exist, xdg-open cannot be found, and the start
    // failure comes back with the system's reason.
    test::ScopedEnv empty("PATH", (dir / "empty").string());
    auto missing = open_in_finder("/tmp");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Failed to open Finder: No such file or directory");
}

}  // namespace
}  // namespace montavo::commands
