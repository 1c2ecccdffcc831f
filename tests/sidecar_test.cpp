/*
 * Tests the order in which resolve_sidecar looks for a helper tool: a file beside the executable
 * comes first, then the development folder's "binaries" copy named with the target triple, then
 * the "universal-apple-darwin" copy. When nothing exists it falls back, unchecked, to the path
 * beside the executable, or to the bare name if the executable is unknown. Each fixture test
 * builds its own tree under the temporary folder and fills a SidecarPlaces from it. The last test
 * reads the places this build really uses.
 */
#include "sidecar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using montavo::resolve_sidecar;
using montavo::SidecarPlaces;

namespace {

class SidecarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id plus the test name keeps parallel runs and sibling tests apart;
        // remove_all clears anything a crashed earlier run left behind.
        root_ = fs::temp_directory_path() / ("sidecar_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "app");
        fs::create_directories(root_ / "dev" / "binaries");
        // The executable is "app/montavo", so "beside the executable" means the "app" folder.
        places_ = SidecarPlaces{root_ / "app" / "montavo", root_ / "dev", "x86_64-unknown-linux-gnu"};
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path touch(const fs::path& relative) {
        fs::path path = root_ / relative;
        // Only the file's existence matters to the lookup; the file is created with the default
        // mode, not an executable one.
        std::ofstream(path) << "#!/bin/sh\n";
        return path;
    }

    fs::path root_;
    SidecarPlaces places_;
};

TEST_F(SidecarTest, BesideTheExecutableWinsOverTheDevelopmentCopies) {
    fs::path beside = touch("app/ffmpeg");
    touch("dev/binaries/ffmpeg-x86_64-unknown-linux-gnu");
    touch("dev/binaries/ffmpeg-universal-apple-darwin");
    EXPECT_EQ(resolve_sidecar("ffmpeg", places_), beside);
}

TEST_F(SidecarTest, TargetTripleBeforeUniversal) {
    fs::path triple = touch("dev/binaries/ffprobe-x86_64-unknown-linux-gnu");
    touch("dev/binaries/ffprobe-universal-apple-darwin");
    EXPECT_EQ(resolve_sidecar("ffprobe", places_), triple);
}

TEST_F(SidecarTest, UniversalWhenOnlyItExists) {
    fs::path universal = touch("dev/binaries/ffprobe-universal-apple-darwin");
    EXPECT_EQ(resolve_sidecar("ffprobe", places_), universal);
}

TEST_F(SidecarTest, AFolderOrANonExecutableFileCountsAsFound) {
    fs::create_directory(root_ / "app" / "ffmpeg");
    // Any existing entry counts, even a directory.
    EXPECT_EQ(resolve_sidecar("ffmpeg", places_), root_ / "app" / "ffmpeg");
    fs::path plain = touch("dev/binaries/ffprobe-x86_64-unknown-linux-gnu");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(resolve_sidecar("ffprobe", places_), plain);
}

TEST_F(SidecarTest, DanglingLinkBesideTheExecutableIsSkipped) {
    // The link's target does not exist, so the existence check, which follows links, treats it as
    // absent and moves on.
    fs::create_symlink(root_ / "nowhere", root_ / "app" / "ffmpeg");
    fs::path universal = touch("dev/binaries/ffmpeg-universal-apple-darwin");
    EXPECT_EQ(resolve_sidecar("ffmpeg", places_), universal);
}

TEST_F(SidecarTest, NothingFoundFallsBackUnchecked) {
    // Nothing exists, yet the beside path is still returned; once the executable is unknown, the
    // bare name is returned instead.
    EXPECT_EQ(resolve_sidecar("ffmpeg", places_), root_ / "app" / "ffmpeg");
    places_.executable.reset();
    EXPECT_EQ(resolve_sidecar("ffprobe", places_), fs::path("ffprobe"));
}

TEST_F(SidecarTest, UnknownExecutableStillFindsDevelopmentCopies) {
    places_.executable.reset();
    fs::path triple = touch("dev/binaries/ffmpeg-x86_64-unknown-linux-gnu");
    EXPECT_EQ(resolve_sidecar("ffmpeg", places_), triple);
}

TEST(SidecarLookup, ThisBuildUsesItsOwnTripleAndSourceFolder) {
    SidecarPlaces places = montavo::current_sidecar_places();
    // MONTAVO_SOURCE_DIR comes from the build as a compile definition.
    EXPECT_EQ(places.dev_project_dir, fs::path(MONTAVO_SOURCE_DIR));
    EXPECT_FALSE(places.target_triple.empty());
    ASSERT_TRUE(places.executable.has_value());
    // The running test binary is itself the executable found.
    EXPECT_EQ(places.executable->filename(), "sidecar_test");
}

}  // namespace
