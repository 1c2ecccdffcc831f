/*
 * Tests the onboarding commands that touch the filesystem. read_onboarding_state reads
 * onboarding.json from the app data folder and falls back to all flags false whenever the file is
 * absent, malformed or mistyped. save_onboarding_state creates the folder and writes a fixed
 * indented form. get_demo_clip_path tries the resource demo folder, then the development one.
 * get_temp_output_dir makes a folder under TMPDIR. A FakeApp without folders stands for a missing
 * home.
 */
#include "commands/onboarding.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "support/app.h"
#include "support/files.h"
#include "support/scoped.h"
#include "support/temp_dir.h"

namespace montavo::commands {
namespace {

namespace fs = std::filesystem;
using test::FakeApp;
using test::put;
using test::slurp;

TEST(Onboarding, ReadsWhatTheFileSaysAndAllFalseOtherwise) {
    const OnboardingState none{};
    const struct {
        const char* name;
        std::optional<std::string> content;
        // Flags are in the order demo_loaded, demo_generated, own_project_started,
        // add_section_tooltip_shown. Any failure in reading yields all false, never a partial
        // state.
        OnboardingState expected;
    } cases[] = {
        {"no file", std::nullopt, none},
        {"one flag", R"({"demo_loaded": true})", {true, false, false, false}},
        {"any key order, unknown keys",
         R"({"add_section_tooltip_shown": true, "extra": [1], "demo_generated": true})",
         {false, true, false, true}},
        {"not JSON", "hello", none},
        {"JSON then text", R"({"demo_loaded": true} x)", none},
        {"wrong type", R"({"demo_loaded": "yes"})", none},
        {"invalid UTF-8", "{\"demo_loaded\": true, \"x\": \"\xff\"}", none},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        FakeApp app;
        app.data = dir / "com.halvorind.montavo";
        if (c.content) put(*app.data / "onboarding.json", *c.content);
        EXPECT_EQ(read_onboarding_state(app), c.expected) << c.name;
        if (c.content) {
            // Reading never rewrites the file, even when its content was rejected.
            EXPECT_EQ(slurp(*app.data / "onboarding.json"), *c.content) << c.name;
        }
    }
    FakeApp homeless;
    EXPECT_EQ(read_onboarding_state(homeless), none);
}

TEST(Onboarding, SavesSixLinesCreatingTheDataFolder) {
    test::TempDir dir;
    FakeApp app;
    app.data = dir / "share" / "com.halvorind.montavo";
    const fs::path file = *app.data / "onboarding.json";

    ASSERT_TRUE(save_onboarding_state(app, {}).ok());
    EXPECT_EQ(slurp(file),
              "{\n  \"demo_loaded\": false,\n  \"demo_generated\": false,\n  \"own_project_started\": false,\n"
              "  \"add_section_tooltip_shown\": false\n}");
    // Two-space indent, one key per line and no trailing newline give 123 bytes when all flags are
    // false. Each "true" is one byte shorter, so all true gives 119.
    EXPECT_EQ(fs::file_size(file), 123u);

    const OnboardingState all{true, true, true, true};
    ASSERT_TRUE(save_onboarding_state(app, all).ok());
    EXPECT_EQ(fs::file_size(file), 119u);
    EXPECT_EQ(read_onboarding_state(app), all);

    const OnboardingState some{true, false, true, false};
    ASSERT_TRUE(save_onboarding_state(app, some).ok());
    EXPECT_EQ(read_onboarding_state(app), some);
}

// Each error names the failed step followed by the system's reason. A plain file in the folder
// path gives "Not a directory", and no data folder at all gives "no home folder".
TEST(Onboarding, ReportsSaveFailures) {
    test::TempDir dir;
    put(dir / "file", "x");
    FakeApp blocked;
    blocked.data = dir / "file" / "com.halvorind.montavo";
    auto result = save_onboarding_state(blocked, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to create app data dir: Not a directory");

    FakeApp homeless;
    result = save_onboarding_state(homeless, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to create app data dir: no home folder");

    // A folder where the file should be: the old state stays, the error names the write.
    FakeApp occupied;
    occupied.data = dir / "data";
    fs::create_directories(dir / "data" / "onboarding.json");
    result = save_onboarding_state(occupied, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to write onboarding state: Is a directory");
}

TEST(DemoClipPath, LooksInTheResourceFolderThenTheDevelopmentFolder) {
    test::TempDir dir;
    put(dir / "app" / "demo" / "hook-1.mp4", "clip");

    FakeApp app;
    app.resources = dir / "app";
    // A hit returns the file's full path inside resources/demo.
    auto found = get_demo_clip_path(app, "hook-1.mp4");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, (dir / "app" / "demo" / "hook-1.mp4").string());

    const struct {
        const char* name;
        std::optional<fs::path> resources;
        std::string filename;
        fs::path tried;
    } misses[] = {
        {"resource demo folder lacks the clip", dir / "app", "cta-9.mp4", dir / "app" / "demo" / "cta-9.mp4"},
        {"no demo folder in resources", dir / "elsewhere", "no-such-clip.mp4", dev_demo_dir() / "no-such-clip.mp4"},
        {"no resource folder", std::nullopt, "no-such-clip.mp4", dev_demo_dir() / "no-such-clip.mp4"},
        {"a name that leaves the folder", dir / "app", "../demo/hook-1.mp4",
         dir / "app" / "demo" / "../demo/hook-1.mp4"},
        {"the folder itself", dir / "app", "", dir / "app" / "demo" / ""},
    };
    for (const auto& m : misses) {
        FakeApp other;
        other.resources = m.resources;
        auto result = get_demo_clip_path(other, m.filename);
        ASSERT_FALSE(result.ok()) << m.name;
        EXPECT_EQ(result.error(), "Demo clip not found: " + m.tried.string()) << m.name;
    }
}

TEST(TempOutputDir, CreatesTheFolderOnceAndAnswersTheSamePath) {
    test::TempDir dir;
    // ScopedEnv sets TMPDIR for this test only.
    test::ScopedEnv tmp("TMPDIR", (dir / "t").string());
    auto first = get_temp_output_dir();
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, (dir / "t" / "montavo_demo_output").string());
    EXPECT_TRUE(fs::is_directory(*first));
    put(fs::path(*first) / "old.mp4", "kept");
    auto second = get_temp_output_dir();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
    // A second call reuses the existing folder and leaves its contents in place.
    EXPECT_TRUE(fs::exists(fs::path(*first) / "old.mp4"));

    put(dir / "blocked", "x");
    test::ScopedEnv blocked("TMPDIR", (dir / "blocked").string());
    auto failed = get_temp_output_dir();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Failed to create temp dir: Not a directory");
}

TEST(TempOutputDir, AnEmptyTmpdirMeansTheSystemFolder) {
    test::ScopedEnv empty("TMPDIR", "");
    auto folder = get_temp_output_dir();
    ASSERT_TRUE(folder.ok()) << folder.error();
    // An empty TMPDIR falls back to /tmp.
    EXPECT_EQ(*folder, "/tmp/montavo_demo_output");
}

}  // namespace
}  // namespace montavo::commands
