// The media commands as the page meets them: through handle_invoke, with the real tools.
#include <gtest/gtest.h>

#include "invoke.h"
#include "support/app.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace montavo {
namespace {

// Records each answer as "ok <json>" or "error <text>", so call can insist there is exactly one.
class Keep : public Responder {
public:
    void resolve(std::string json) override { answers.push_back("ok " + json); }
    void reject(std::string error) override { answers.push_back("error " + error); }
    std::vector<std::string> answers;
};

class MediaCommands : public ::testing::Test {
protected:
    // The one answer of a synchronous call: "ok <json>" or "error <text>".
    std::string call(std::string name, json::Object args) {
        auto keep = std::make_shared<Keep>();
        EXPECT_TRUE(handle_invoke(Bridge{app_, state_, tasks_}, Call{name, json::Value(std::move(args)), false, keep}));
        // No runner is joined first, so these commands must answer before handle_invoke returns.
        EXPECT_EQ(keep->answers.size(), 1u) << name;
        return keep->answers.empty() ? std::string() : keep->answers.front();
    }

    test::TempDir dir_;
    test::FakeApp app_;  // no folders: these commands need none
    // Points the state at the test builds of ffmpeg and ffprobe.
    AppState state_{test::kFfmpeg, test::kFfprobe};
    TaskRunner tasks_;
};

TEST_F(MediaCommands, AnswerThroughTheBridge) {
    // A small video with no audio track, so get_audio_info below must refuse.
    const auto clip = test::make_clip(dir_ / "clip.mp4", {.width = 160, .height = 120, .audio = false});
    const std::string path = clip.string();
    EXPECT_EQ(call("get_clip_info", {{"path", path}}),
              "ok " + json::write_compact(ClipInfo{path, 1, 160, 120, 30, "h264", false}));
    EXPECT_EQ(call("get_audio_info", {{"path", path}}), "error No audio stream found in file");
    // An empty path reaches ffprobe and comes back as its failure, not as an argument refusal.
    EXPECT_TRUE(call("get_clip_info", {{"path", ""}}).starts_with("error ffprobe failed: "));

    const std::string thumb = (dir_ / "thumbs" / "clip_1.jpg").string();
    EXPECT_EQ(call("generate_thumbnail", {{"videoPath", path}, {"outputPath", thumb}}), "ok " + json::quote(thumb));
    EXPECT_EQ(call("generate_thumbnail", {{"videoPath", path}}),
              "error invalid args `outputPath` for command `generate_thumbnail`: command generate_thumbnail missing "
              "required key outputPath");

    const std::string version = call("get_ffmpeg_version", {});
    EXPECT_TRUE(version.starts_with("ok \"")) << version;
    // The real tool must report a version rather than the unknown fallback.
    EXPECT_EQ(version.find("unknown"), std::string::npos);
    state_.ffmpeg_path = dir_ / "absent";
    // A missing ffmpeg resolves with the text "not found" instead of rejecting.
    EXPECT_EQ(call("get_ffmpeg_version", {}), "ok \"not found\"");
}

}  // namespace
}  // namespace montavo
