// Records and their JSON forms: both readers with every message form, file-fault positions,
// array forms, enumerations, the writers' layout and round trips.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records.h"

namespace montavo {
namespace {

// Parses the text and, on failure, logs a non-fatal failure showing both the text and the parser's
// message. It then returns a default-constructed json::Value, so the read that follows still runs
// and the case goes on to its own check.
json::Value parsed(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error());
    return v.ok() ? *v : json::Value();
}

// Runs the bridge reader over an already parsed value and returns its message. A successful read
// becomes "(read)", so comparing it with an expected message fails and shows that the input was
// accepted.
template <class T>
std::string bridge_error(std::string_view text) {
    auto r = json::read_bridge<T>(parsed(text));
    return r.ok() ? "(read)" : r.error();
}

// Feeds raw text straight to the file reader, which tokenizes it itself; as the cases below show,
// its messages end with a line and column position, unlike the bridge reader's.
template <class T>
std::string file_error(std::string_view text) {
    auto r = json::read_file<T>(text);
    return r.ok() ? "(read)" : r.error();
}

// A valid GenerateConfig with a placeholder to splice one more member into.
std::string config_with(std::string_view extra) {
    // All five members the map form requires are present, and the closing brace is left off so one
    // more member can be appended before it is added.
    std::string text = R"({"sections":[],"output_dir":"o","naming_pattern":"{index}","target_width":1920,"target_height":1080)";
    // With an empty extra no comma is added, so config_with("") yields the plain valid config; a
    // comma with nothing after it would be a trailing comma.
    if (!extra.empty()) {
        text += ",";
        text += extra;
    }
    return text + "}";
}

// One table row: name labels a failing row in the test output, text is a std::string so
// config_with results fit, and message is the exact expected error.
struct BridgeCase {
    const char* name;
    std::string text;
    std::string message;
};

// ---- bridge reader -----------------------------------------------------------------------------

TEST(BridgeReader, GenerateConfigFaults) {
    // Observations the rows pin down: a type fault on a present key is reported before any missing
    // field, and missing fields are named in declared field order. Of two faulty keys, output_dir
    // is reported even though target_width comes first in the text, so text order does not decide.
    // A scale mode is a string or a one-key map whose value must be null. Short arrays say "with N
    // elements" and long ones "fewer elements". Strings quoted in messages are re-escaped.
    const BridgeCase cases[] = {
        {"negative width", R"({"sections":[],"output_dir":"o","naming_pattern":"p","target_width":-1,"target_height":1})",
         "invalid value: integer `-1`, expected u32"},
        {"whole float width", R"({"sections":[],"output_dir":"o","naming_pattern":"p","target_width":1920.0,"target_height":1})",
         "invalid type: floating point `1920.0`, expected u32"},
        {"null width", R"({"sections":[],"output_dir":"o","naming_pattern":"p","target_width":null,"target_height":1})",
         "invalid type: null, expected u32"},
        {"width beyond u32", R"({"sections":[],"output_dir":"o","naming_pattern":"p","target_width":4294967296,"target_height":1})",
         "invalid value: integer `4294967296`, expected u32"},
        {"string width", R"({"sections":[],"output_dir":"o","naming_pattern":"p","target_width":"1920","target_height":1})",
         R"(invalid type: string "1920", expected u32)"},
        {"missing two fields: field order decides", R"({"sections":[],"target_width":1,"target_height":1})",
         "missing field `output_dir`"},
        {"empty object names the first required field", "{}", "missing field `sections`"},
        {"of two faulty keys the one sorting first", R"({"target_width":"x","output_dir":5,"sections":[],"naming_pattern":"p","target_height":1})",
         "invalid type: integer `5`, expected a string"},
        {"fault before missing", R"({"target_width":true})", "invalid type: boolean `true`, expected u32"},
        {"scale mode with capital", config_with(R"("scale_mode":"Cover")"), "unknown variant `Cover`, expected `fit` or `cover`"},
        {"scale mode object with value", config_with(R"("scale_mode":{"cover":1})"), "invalid type: integer `1`, expected unit"},
        {"scale mode object with unknown key", config_with(R"("scale_mode":{"Fit":null})"),
         "unknown variant `Fit`, expected `fit` or `cover`"},
        {"scale mode null", config_with(R"("scale_mode":null)"), "invalid type: null, expected string or map"},
        {"scale mode number", config_with(R"("scale_mode":0)"), "invalid type: integer `0`, expected string or map"},
        {"scale mode array", config_with(R"("scale_mode":["fit"])"), "invalid type: sequence, expected string or map"},
        {"scale mode two keys", config_with(R"("scale_mode":{"cover":null,"fit":null})"),
         "invalid value: map, expected map with a single key"},
        {"scale mode empty object", config_with(R"("scale_mode":{})"), "invalid value: map, expected map with a single key"},
        {"music behavior", config_with(R"("audio_settings":{"music_volume":1,"original_volume":1,"fade_out":false,"music_behavior":"once"})"),
         "unknown variant `once`, expected one of `loop`, `play_once`, `trim`"},
        {"audio volume negative", config_with(R"("audio_settings":{"music_volume":-1,"original_volume":1,"fade_out":false,"music_behavior":"loop"})"),
         "invalid value: integer `-1`, expected u32"},
        {"fade out as number", config_with(R"("audio_settings":{"music_volume":1,"original_volume":1,"fade_out":1,"music_behavior":"loop"})"),
         "invalid type: integer `1`, expected a boolean"},
        {"audio settings missing behavior", config_with(R"("audio_settings":{"music_volume":1,"original_volume":1,"fade_out":true})"),
         "missing field `music_behavior`"},
        {"audio settings as string", config_with(R"("audio_settings":"loud")"),
         R"(invalid type: string "loud", expected struct AudioSettings)"},
        {"thumbnail as number", config_with(R"("thumbnail_path":1.5)"), "invalid type: floating point `1.5`, expected a string"},
        {"sections as map", R"({"sections":{}})", "invalid type: map, expected a sequence"},
        {"section without clips", R"({"sections":[{"id":"s","name":"n"}]})", "missing field `clips`"},
        {"clip path null", R"({"sections":[{"id":"s","name":"n","clips":[{"path":null,"display_name":"d"}]}]})",
         "invalid type: null, expected a string"},
        {"clip trim as string", R"({"sections":[{"id":"s","name":"n","clips":[{"path":"p","display_name":"d","trim_start_secs":"1"}]}]})",
         R"(invalid type: string "1", expected f64)"},
        {"clip array of one", R"({"sections":[{"id":"s","name":"n","clips":[["p"]]}]})",
         "invalid length 1, expected struct Clip with 4 elements"},
        {"clip array of five", R"({"sections":[{"id":"s","name":"n","clips":[["p","d",1,2,3]]}]})",
         "invalid length 5, expected fewer elements in array"},
        {"clip array of none", R"({"sections":[{"id":"s","name":"n","clips":[[]]}]})",
         "invalid length 0, expected struct Clip with 4 elements"},
        {"section array too short", R"({"sections":[["s","n"]]})", "invalid length 2, expected struct Section with 3 elements"},
        {"config array of six", R"([[],"o","p",1,2,"fit"])", "invalid length 6, expected struct GenerateConfig with 8 elements"},
        {"config array of nine", R"([[],"o","p",1,2,"fit",null,null,0])", "invalid length 9, expected fewer elements in array"},
        {"config as string", R"("x")", R"(invalid type: string "x", expected struct GenerateConfig)"},
        {"config as null", "null", "invalid type: null, expected struct GenerateConfig"},
        {"string with escapes in the message", R"("a\"b\\c\nd")", R"(invalid type: string "a\"b\\c\nd", expected struct GenerateConfig)"},
    };
    // Every row is checked even after one fails; the row's name is attached to each failure.
    for (const auto& c : cases) EXPECT_EQ(bridge_error<GenerateConfig>(c.text), c.message) << c.name;
}

// In array form the reported length is the elements read plus any defaulted fields passed over
// before the first missing field with no default. For ["o","p","named",1,2], five elements are
// read, scale_mode (default fit) is counted as the sixth, and thumbnail_path has no default, so
// the message says 6. For ["o","p"], naming_mode defaults, target_width does not, so it says 3.
TEST(BridgeReader, ProjectSettingsArrayLengthCountsTheFirstFieldWithoutDefault) {
    EXPECT_EQ(bridge_error<ProjectSettings>(R"(["o","p","named",1,2])"),
              "invalid length 6, expected struct ProjectSettings with 8 elements");
    EXPECT_EQ(bridge_error<ProjectSettings>(R"(["o","p"])"), "invalid length 3, expected struct ProjectSettings with 8 elements");
    // Seven elements leave only audio_settings missing, and nothing is defaulted in between, so
    // the count is the plain 7.
    EXPECT_EQ(bridge_error<ProjectSettings>(R"(["o","p","named",1,2,"cover","t"])"),
              "invalid length 7, expected struct ProjectSettings with 8 elements");
    // Eight elements with null for thumbnail_path and audio_settings read fully; the enumeration
    // strings map to their values exactly as in map form.
    auto full = json::read_bridge<ProjectSettings>(parsed(R"(["o","p","named",1,2,"cover",null,null])"));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->naming_mode, NamingMode::Named);
    EXPECT_EQ(full->scale_mode, ScaleMode::Cover);
}

// The page's form mixes map and array clips in one list and adds keys the records lack (id, info,
// thumbnail), which are ignored. The integer 1 is accepted for an f64 trim, while 1920.0 is
// refused for a u32 width. The scale mode and music behavior here use the one-key map form.
TEST(BridgeReader, ReadsWhatThePageSends) {
    auto config = json::read_bridge<GenerateConfig>(parsed(R"({
        "sections": [{"id": "section_1", "name": "Hook", "clips": [
            {"id": "clip_1", "path": "/v/a.mp4", "display_name": "a.mp4", "info": {"width": 1}, "thumbnail": "/t.jpg"},
            ["/v/b.mp4", "b.mp4"],
            {"path": "/v/c.mp4", "display_name": "c.mp4", "trim_start_secs": 1, "trim_end_secs": 2.5}]}],
        "output_dir": "/out", "naming_pattern": "{index}.mp4", "naming_mode": "named",
        "target_width": 1080, "target_height": 1920, "scale_mode": {"cover": null},
        "thumbnail_path": null,
        "audio_settings": {"music_path": "/m.mp3", "music_volume": 250, "original_volume": 0, "fade_out": true, "music_behavior": {"play_once": null}}
    })"));
    ASSERT_TRUE(config.ok()) << config.error();
    ASSERT_EQ(config->sections.size(), 1u);
    const auto& clips = config->sections[0].clips;
    ASSERT_EQ(clips.size(), 3u);
    // Clip is built positionally: path, display name, trim start, trim end. The two-element array
    // form leaves both trims unset.
    EXPECT_EQ(clips[0], (Clip{"/v/a.mp4", "a.mp4", std::nullopt, std::nullopt}));
    EXPECT_EQ(clips[1], (Clip{"/v/b.mp4", "b.mp4", std::nullopt, std::nullopt}));
    EXPECT_EQ(clips[2], (Clip{"/v/c.mp4", "c.mp4", 1.0, 2.5}));
    EXPECT_EQ(config->scale_mode, ScaleMode::Cover);
    EXPECT_EQ(config->thumbnail_path, std::nullopt);
    ASSERT_TRUE(config->audio_settings.has_value());
    // 250 is kept as given; the reader sets no upper bound on volume.
    EXPECT_EQ(config->audio_settings->music_volume, 250u);
    EXPECT_EQ(config->audio_settings->music_behavior, MusicBehavior::PlayOnce);
}

// GenerateConfig has no naming_mode field: the key is skipped whatever its value, even null or a
// nested object, so each read equals the read without it. Compare ProjectSettings below, where a
// null naming_mode is refused.
TEST(BridgeReader, GenerateConfigSkipsANamingMode) {
    auto plain = json::read_bridge<GenerateConfig>(parsed(config_with("")));
    ASSERT_TRUE(plain.ok()) << plain.error();
    for (const char* extra : {R"("naming_mode":"named")", R"("naming_mode":null)", R"("naming_mode":{"x":[1,2]})"}) {
        auto with = json::read_bridge<GenerateConfig>(parsed(config_with(extra)));
        ASSERT_TRUE(with.ok()) << extra << ": " << with.error();
        EXPECT_EQ(*with, *plain) << extra;
    }
}

// A missing key takes its default (template, fit, no audio), but an explicit null is a value and
// must have the right type. So a present null naming_mode fails with the string-or-map message.
TEST(BridgeReader, DefaultsApplyOnlyToAbsentKeys) {
    auto settings = json::read_bridge<ProjectSettings>(
        parsed(R"({"output_dir":"","naming_pattern":"{index}","target_width":1,"target_height":2})"));
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings->naming_mode, NamingMode::Template);
    EXPECT_EQ(settings->scale_mode, ScaleMode::Fit);
    EXPECT_EQ(settings->audio_settings, std::nullopt);
    EXPECT_EQ(bridge_error<ProjectSettings>(
                  R"({"output_dir":"","naming_pattern":"{index}","naming_mode":null,"target_width":1,"target_height":2})"),
              "invalid type: null, expected string or map");

    // Every OnboardingState field has a default, so an empty object reads as the default state.
    auto onboarding = json::read_bridge<OnboardingState>(parsed("{}"));
    ASSERT_TRUE(onboarding.ok());
    EXPECT_EQ(*onboarding, OnboardingState{});
    // A three-element array fills the first three flags in field order and leaves the fourth,
    // add_section_tooltip_shown, at false.
    auto partial = json::read_bridge<OnboardingState>(parsed("[true,false,true]"));
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(*partial, (OnboardingState{true, false, true, false}));
    EXPECT_EQ(bridge_error<OnboardingState>(R"({"demo_loaded":null})"), "invalid type: null, expected a boolean");
    // The first element's type fault is reported before the array's excess length is noticed.
    EXPECT_EQ(bridge_error<OnboardingState>("[1,2,3,4,5]"), "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(bridge_error<OnboardingState>("[true,true,true,true,true]"),
              "invalid length 5, expected fewer elements in array");
}

// A plain string argument is read as given, including empty text and non-ASCII text, which is kept
// as the UTF-8 bytes C3 A9. Any other JSON type is refused with its kind named.
TEST(BridgeReader, TextArguments) {
    EXPECT_EQ(json::read_bridge<std::string>(parsed(R"("")")).value(), "");
    EXPECT_EQ(json::read_bridge<std::string>(parsed(R"("/a b/é.mp4")")).value(), "/a b/\xC3\xA9.mp4");
    EXPECT_EQ(bridge_error<std::string>("null"), "invalid type: null, expected a string");
    EXPECT_EQ(bridge_error<std::string>("-3"), "invalid type: integer `-3`, expected a string");
    EXPECT_EQ(bridge_error<std::string>("[\"a\"]"), "invalid type: sequence, expected a string");
}

// Map and array records may be mixed in one list, and so may map and array section pairs. A null
// duration reads as nullopt, and the generated_at text is kept verbatim rather than interpreted.
TEST(BridgeReader, CombinationRecords) {
    auto records = json::read_bridge<std::vector<CombinationRecord>>(parsed(R"([
        {"filename":"0001.mp4","filepath":"/o/0001.mp4","sections":[{"section_name":"Hook","clip_display_name":"a.mp4","clip_path":"/a.mp4"}],
         "total_duration_sec":null,"generated_at":null},
        ["0002.mp4","/o/0002.mp4",[["Hook","b.mp4","/b.mp4"]],4.5,"2026-01-02T03:04:05.123+00:00"]])"));
    ASSERT_TRUE(records.ok()) << records.error();
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].total_duration_sec, std::nullopt);
    EXPECT_EQ((*records)[1].sections[0], (SectionClipPair{"Hook", "b.mp4", "/b.mp4"}));
    EXPECT_EQ((*records)[1].generated_at, "2026-01-02T03:04:05.123+00:00");

    using Records = std::vector<CombinationRecord>;
    // Among the missing fields, filepath is reported because it is the first one declared.
    EXPECT_EQ(bridge_error<Records>(R"([{"filename":"f","sections":[]}])"), "missing field `filepath`");
    EXPECT_EQ(bridge_error<Records>(R"({"filename":"f"})"), "invalid type: map, expected a sequence");
    // In array form total_duration_sec and generated_at cannot be left out, even though they
    // accept null: three elements fail against five.
    EXPECT_EQ(bridge_error<Records>(R"([["f","p",[]]])"), "invalid length 3, expected struct CombinationRecord with 5 elements");
    EXPECT_EQ(bridge_error<Records>(R"([["f","p",[["s","c"]],null,null]])"),
              "invalid length 2, expected struct SectionClipPair with 3 elements");
}

// ---- file reader -------------------------------------------------------------------------------

struct FileCase {
    // Same shape as BridgeCase; the expected message here includes the file reader's line and
    // column suffix.
    const char* name;
    std::string text;
    std::string message;
};

// Columns count from 1 on each line, and an empty input or a line feed leaves column 0. The
// position is that of the last character the reader had consumed. For `{"naming_mode":null}`,
// column 16 is the n of null, where the file reader rejects the value outright rather than naming
// its type as the bridge reader does. A missing field is placed at the closing brace. Long arrays
// give "trailing characters" at the first extra element, and unknown keys are still parsed fully,
// so their syntax faults surface.
TEST(FileReader, FaultsWithTheirPositions) {
    const FileCase settings_cases[] = {
        {"naming mode null", R"({"naming_mode":null})", "expected value at line 1 column 16"},
        {"naming mode number", R"({"naming_mode":5})", "expected value at line 1 column 16"},
        {"unknown scale mode", R"({"scale_mode":"Cover"})", "unknown variant `Cover`, expected `fit` or `cover` at line 1 column 21"},
        {"one-key object with a value", R"({"scale_mode":{"cover":1}})", "invalid type: integer `1`, expected unit at line 1 column 24"},
        {"one-key object with a second key", R"({"scale_mode":{"cover":null,"fit":null}})", "expected value at line 1 column 27"},
        {"one-key object empty", R"({"scale_mode":{}})", "expected value at line 1 column 16"},
        {"one-key object with a number key", R"({"scale_mode":{1:null}})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 16"},
        {"one-key object with an unknown key", R"({"scale_mode":{"Fit":null}})",
         "unknown variant `Fit`, expected `fit` or `cover` at line 1 column 20"},
        {"one-key object without colon", R"({"scale_mode":{"fit"}})", "expected `:` at line 1 column 21"},
        {"one-key object cut off", R"({"scale_mode":{"fit":null)", "EOF while parsing an object at line 1 column 25"},
        {"negative width", R"({"target_width":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 18"},
        {"whole float width", R"({"target_width":1920.0})", "invalid type: floating point `1920.0`, expected u32 at line 1 column 22"},
        {"width beyond u32", R"({"target_width":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 26"},
        {"width out of range", R"({"target_width":1e999})", "number out of range at line 1 column 21"},
        {"width with leading zero", R"({"target_width":01})", "invalid number at line 1 column 18"},
        {"output dir as map", R"({"output_dir":{}})", "invalid type: map, expected a string at line 1 column 14"},
        {"output dir as sequence", R"({"output_dir":[1]})", "invalid type: sequence, expected a string at line 1 column 14"},
        {"output dir null", R"({"output_dir":null})", "invalid type: null, expected a string at line 1 column 18"},
        {"output dir misspelt true", R"({"output_dir":tru})", "expected ident at line 1 column 18"},
        {"duplicate key", R"({"output_dir":"a","output_dir":"b"})", "duplicate field `output_dir` at line 1 column 30"},
        {"duplicate key before the end", R"({"output_dir":"a","output_dir"})", "duplicate field `output_dir` at line 1 column 31"},
        {"missing field at the end", R"({"output_dir":"a"})", "missing field `naming_pattern` at line 1 column 18"},
        {"missing field after white space", "{\"output_dir\":\"a\"\n  }", "missing field `naming_pattern` at line 2 column 3"},
        {"array too short", R"(["o","p","named",1,2])", "invalid length 6, expected struct ProjectSettings with 8 elements at line 1 column 21"},
        {"array too long", R"(["o","p","named",1,2,"fit",null,null,5])", "trailing characters at line 1 column 38"},
        {"array with trailing comma", R"(["o","p","named",1,2,"fit",null,null,])", "trailing comma at line 1 column 38"},
        {"array with missing comma", R"(["o" "p"])", "expected `,` or `]` at line 1 column 6"},
        {"key not a string", R"({output_dir:1})", "key must be a string at line 1 column 2"},
        {"missing colon", R"({"output_dir" "a"})", "expected `:` at line 1 column 15"},
        {"trailing comma", R"({"output_dir":"a",})", "trailing comma at line 1 column 19"},
        {"missing comma", R"({"output_dir":"a" "b":1})", "expected `,` or `}` at line 1 column 19"},
        {"cut off after a member", R"({"output_dir":"a",)", "EOF while parsing a value at line 1 column 18"},
        {"cut off inside", R"({"output_dir":"a)", "EOF while parsing a string at line 1 column 16"},
        {"cut off after open", "{", "EOF while parsing an object at line 1 column 1"},
        {"unknown key with a bad escape", R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        {"unknown key with a bad hex digit", R"({"x":"\u12G4"})", "invalid escape at line 1 column 11"},
        {"hex escape cut short by the quote", R"({"output_dir":"\u12","x":1})", "invalid escape at line 1 column 20"},
        {"unknown key with a trailing comma inside", R"({"x":[1,]})", "expected value at line 1 column 9"},
        {"unknown key with a bad number", R"({"x":1.})", "invalid number at line 1 column 8"},
        {"lone trailing surrogate", R"({"output_dir":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 21"},
        {"leading surrogate alone", R"({"output_dir":"\ud800"})", "unexpected end of hex escape at line 1 column 22"},
        {"raw line feed in a string", "{\"output_dir\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"a string", R"("settings")", R"(invalid type: string "settings", expected struct ProjectSettings at line 1 column 10)"},
        {"a number", "42", "invalid type: integer `42`, expected struct ProjectSettings at line 1 column 2"},
        {"not a value", "x", "expected value at line 1 column 1"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"only white space", " \n\t", "EOF while parsing a value at line 2 column 1"},
    };
    // Each row is read as ProjectSettings; the position in its message is part of the exact text
    // compared.
    for (const auto& c : settings_cases) EXPECT_EQ(file_error<ProjectSettings>(c.text), c.message) << c.name;

    // A duplicate key is reported once the key and any blank after it are read, before its value.
    // That is column 18 (the key's closing quote), or 19 when a space precedes the colon. A fifth
    // array element gives "trailing characters" at that element (column 14).
    const FileCase clip_cases[] = {
        {"duplicate key", R"({"path":"a","path":"b","display_name":"x"})", "duplicate field `path` at line 1 column 18"},
        {"duplicate key with blank before the colon", R"({"path":"a","path" :"b"})", "duplicate field `path` at line 1 column 19"},
        {"array of one", R"(["a"])", "invalid length 1, expected struct Clip with 4 elements at line 1 column 5"},
        {"array of five", R"(["a","b",1,2,3])", "trailing characters at line 1 column 14"},
        {"trim as boolean", R"({"trim_start_secs":true})", "invalid type: boolean `true`, expected f64 at line 1 column 23"},
        {"trim as string", R"(["a","b","1"])", R"(invalid type: string "1", expected f64 at line 1 column 12)"},
    };
    // Clip rows exercise the same reader with a record whose array form needs only two elements.
    for (const auto& c : clip_cases) EXPECT_EQ(file_error<Clip>(c.text), c.message) << c.name;

    // Blank space between two top-level values is skipped, so the second value's brace at column 4
    // is flagged as trailing.
    const FileCase onboarding_cases[] = {
        {"second value", "{} {}", "trailing characters at line 1 column 4"},
        {"flag as number", R"({"demo_loaded":0})", "invalid type: integer `0`, expected a boolean at line 1 column 16"},
        {"flag null", R"({"demo_loaded":null})", "invalid type: null, expected a boolean at line 1 column 19"},
        {"array of five", "[true,true,true,true,true]", "trailing characters at line 1 column 22"},
    };
    // OnboardingState rows cover a second top-level value, wrong flag types and an over-long
    // array.
    for (const auto& c : onboarding_cases) EXPECT_EQ(file_error<OnboardingState>(c.text), c.message) << c.name;
}

TEST(FileReader, ProjectMissingFieldIsPlacedWhereTheSettingsObjectEnds) {
    const std::string text =
        "{\n"
        "  \"name\": \"P\",\n"
        "  \"sections\": [],\n"
        "  \"settings\": {\n"
        "    \"output_dir\": \"\",\n"
        "    \"naming_pattern\": \"{index}\",\n"
        "    \"target_width\": 1920\n"
        "  }\n"
        "}";
    // target_height is the only required settings field absent from the text.
    EXPECT_EQ(file_error<ProjectFile>(text), "missing field `target_height` at line 8 column 3");
}

TEST(FileReader, ProjectDuplicateInsideAClip) {
    const std::string text =
        "{\n"
        "  \"name\": \"P\",\n"
        "  \"sections\": [\n"
        "    {\"id\": \"s\", \"name\": \"n\", \"clips\": [\n"
        "      {\"path\": \"a\", \"display_name\": \"a\", \"path\": \"b\"}\n"
        "    ]}\n"
        "  ]\n"
        "}";
    EXPECT_EQ(file_error<ProjectFile>(text), "duplicate field `path` at line 5 column 47");
}

TEST(FileReader, ReadsAProjectAndDropsUnknownKeys) {
    const std::string text = R"({
  "version": 3,
  "settings": {"scale_mode": {"cover": null}, "target_height": 1920, "target_width": 1080,
               "naming_pattern": "{sections}.mp4", "output_dir": "/out", "naming_mode": "named",
               "audio_settings": {"music_behavior": "trim", "fade_out": false, "original_volume": 100,
                                  "music_volume": 4294967295, "extra": [1, {"deep": [true, null, "\ud800"]}]}},
  "sections": [{"clips": [{"display_name": "a.mp4", "path": "/a.mp4", "id": "clip_1", "trim_end_secs": 3}],
                "name": "Hook", "id": "section_1"}],
  "name": "Demo \u00e9 \ud83c\udfac"
})";
    auto project = json::read_file<ProjectFile>(text);
    ASSERT_TRUE(project.ok()) << project.error();
    EXPECT_EQ(project->name, "Demo \xC3\xA9 \xF0\x9F\x8E\xAC");
    EXPECT_EQ(project->settings.naming_mode, NamingMode::Named);
    EXPECT_EQ(project->settings.scale_mode, ScaleMode::Cover);
    ASSERT_TRUE(project->settings.audio_settings.has_value());
    EXPECT_EQ(project->settings.audio_settings->music_volume, 4294967295u);
    EXPECT_EQ(project->settings.audio_settings->music_behavior, MusicBehavior::Trim);
    EXPECT_EQ(project->sections.at(0).clips.at(0), (Clip{"/a.mp4", "a.mp4", std::nullopt, 3.0}));

    // Written back: field order, every key, unknown ones gone.
    EXPECT_EQ(json::write_compact(*project),
              R"({"name":"Demo é 🎬","sections":[{"id":"section_1","name":"Hook","clips":[{"path":"/a.mp4",)"
              R"("display_name":"a.mp4","trim_start_secs":null,"trim_end_secs":3.0}]}],"settings":{"output_dir":"/out",)"
              R"("naming_pattern":"{sections}.mp4","naming_mode":"named","target_width":1080,"target_height":1920,)"
              R"("scale_mode":"cover","thumbnail_path":null,"audio_settings":{"music_path":null,"music_volume":4294967295,)"
              R"("original_volume":100,"fade_out":false,"music_behavior":"trim"}}})");
}

// The value under the unknown key "x" is skipped, yet its depth still counts. The object plus 126
// arrays passes, while 127 arrays fail at column 132, which is the five characters of `{"x":` plus
// 127 brackets, i.e. the bracket that goes over the limit.
TEST(FileReader, SkippedValuesCountTowardsTheNestingLimit) {
    auto nested = [](int arrays) {
        return "{\"x\":" + std::string(static_cast<std::size_t>(arrays), '[') +
               std::string(static_cast<std::size_t>(arrays), ']') + "}";
    };
    EXPECT_TRUE(json::read_file<OnboardingState>(nested(126)).ok());
    EXPECT_EQ(file_error<OnboardingState>(nested(127)), "recursion limit exceeded at line 1 column 132");
}

// Blank space and line feeds around and inside the object are accepted, and the unknown key with
// an empty object is skipped.
TEST(FileReader, OnboardingStateFromAnEmptyObjectIsAllFalse) {
    auto state = json::read_file<OnboardingState>(" {\n} \n");
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(*state, OnboardingState{});
    auto some = json::read_file<OnboardingState>(R"({"demo_generated":true,"unknown":{}})");
    ASSERT_TRUE(some.ok());
    // demo_generated is the second field, so only the second flag is set.
    EXPECT_EQ(*some, (OnboardingState{false, true, false, false}));
}

// ---- writers -----------------------------------------------------------------------------------

TEST(Writers, CompactPayloads) {
    // ClipInfo members in order: path, duration, width, height, fps, codec, has_audio; the output
    // keeps that order.
    ClipInfo info{"/v/a.mp4", 12.5, 1920, 1080, 30.0, "h264", true};
    EXPECT_EQ(json::write_compact(info),
              R"({"path":"/v/a.mp4","duration_secs":12.5,"width":1920,"height":1080,"fps":30.0,"codec":"h264","has_audio":true})");
    // Infinity and NaN have no JSON number form, so the writer emits null for them. The next line
    // checks both fields.
    info.fps = std::numeric_limits<double>::infinity();
    info.duration_secs = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(json::write_compact(info),
              R"({"path":"/v/a.mp4","duration_secs":null,"width":1920,"height":1080,"fps":null,"codec":"h264","has_audio":true})");

    // A whole double is written with a trailing ".0" (0.0 here, 30.0 above), so it stays
    // distinguishable from an integer.
    EXPECT_EQ(json::write_compact(AudioInfo{"m.mp3", 0.0, "unknown", 44100, 2}),
              R"({"path":"m.mp3","duration_secs":0.0,"codec":"unknown","sample_rate":44100,"channels":2})");
    EXPECT_EQ(json::write_compact(ProgressPayload{0, 4, ""}), R"({"current":0,"total":4,"current_file":""})");

    CompletePayload done;
    done.total_generated = 1;
    done.output_dir = "/o";
    done.cancelled = false;
    // The embedded quotes in the display name come out as \" in the output.
    done.records.push_back(CombinationRecord{"0001.mp4", "/o/0001.mp4", {{"Hook", "a \"1\".mp4", "/a.mp4"}}, 7.25,
                                             "2026-12-17T05:00:00+00:00"});
    done.failed_count = 1;
    // The line feed in an error string is written as the escape \n, so each payload stays on one
    // line.
    done.errors = {"line one\nline two"};
    EXPECT_EQ(json::write_compact(done),
              R"({"total_generated":1,"output_dir":"/o","cancelled":false,"records":[{"filename":"0001.mp4",)"
              R"("filepath":"/o/0001.mp4","sections":[{"section_name":"Hook","clip_display_name":"a \"1\".mp4",)"
              R"("clip_path":"/a.mp4"}],"total_duration_sec":7.25,"generated_at":"2026-12-17T05:00:00+00:00"}],)"
              R"("failed_count":1,"errors":["line one\nline two"]})");
    // A default CompletePayload writes zero counts, an empty directory string, false and two empty
    // arrays; no key is left out.
    EXPECT_EQ(json::write_compact(CompletePayload{}),
              R"({"total_generated":0,"output_dir":"","cancelled":false,"records":[],"failed_count":0,"errors":[]})");
}

// Unset trims are not omitted; both keys are present with null so the four-key layout is fixed.
TEST(Writers, ClipWithoutTrimsCarriesBothKeysAsNull) {
    EXPECT_EQ(json::write_compact(Clip{"/a.mp4", "a.mp4", std::nullopt, std::nullopt}),
              R"({"path":"/a.mp4","display_name":"a.mp4","trim_start_secs":null,"trim_end_secs":null})");
}

// The indented form puts one member per line with a two-space indent and ": " after each key, and
// has no trailing newline.
TEST(Writers, IndentedOnboardingStateIsSixLines) {
    EXPECT_EQ(json::write_indented(OnboardingState{true, false, false, true}),
              "{\n"
              "  \"demo_loaded\": true,\n"
              "  \"demo_generated\": false,\n"
              "  \"own_project_started\": false,\n"
              "  \"add_section_tooltip_shown\": true\n"
              "}");
}

// Indentation grows by two spaces per nesting level. An empty clip list is written inline as [],
// and settings left unset are written with their defaults: template, fit and a null thumbnail.
TEST(Writers, IndentedProject) {
    ProjectFile project;
    project.name = "P";
    project.sections.push_back(Section{"section_1", "Hook", {Clip{"/a.mp4", "a.mp4", 0.5, std::nullopt}}});
    project.sections.push_back(Section{"section_2", "Body", {}});
    project.settings.output_dir = "";
    project.settings.naming_pattern = "{index}";
    project.settings.target_width = 1080;
    project.settings.target_height = 1920;
    project.settings.audio_settings = AudioSettings{"/m.mp3", 80, 100, true, MusicBehavior::PlayOnce};
    EXPECT_EQ(json::write_indented(project),
              "{\n"
              "  \"name\": \"P\",\n"
              "  \"sections\": [\n"
              "    {\n"
              "      \"id\": \"section_1\",\n"
              "      \"name\": \"Hook\",\n"
              "      \"clips\": [\n"
              "        {\n"
              "          \"path\": \"/a.mp4\",\n"
              "          \"display_name\": \"a.mp4\",\n"
              "          \"trim_start_secs\": 0.5,\n"
              "          \"trim_end_secs\": null\n"
              "        }\n"
              "      ]\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"section_2\",\n"
              "      \"name\": \"Body\",\n"
              "      \"clips\": []\n"
              "    }\n"
              "  ],\n"
              "  \"settings\": {\n"
              "    \"output_dir\": \"\",\n"
              "    \"naming_pattern\": \"{index}\",\n"
              "    \"naming_mode\": \"template\",\n"
              "    \"target_width\": 1080,\n"
              "    \"target_height\": 1920,\n"
              "    \"scale_mode\": \"fit\",\n"
              "    \"thumbnail_path\": null,\n"
              "    \"audio_settings\": {\n"
              "      \"music_path\": \"/m.mp3\",\n"
              "      \"music_volume\": 80,\n"
              "      \"original_volume\": 100,\n"
              "      \"fade_out\": true,\n"
              "      \"music_behavior\": \"play_once\"\n"
              "    }\n"
              "  }\n"
              "}");
}

// The name exercises tab, quote, backslash, slash, a control byte and non-ASCII text, all of which
// must come back unchanged. 0.1 + 0.2 is not exactly 0.3, and 1e-7 and 1e21 carry exponents, so
// the written digits must read back to the doubles the equality compares. Width at the u32 maximum
// and a zero height check the integer range ends.
TEST(Writers, RoundTripsThroughBothReaders) {
    ProjectFile project;
    project.name = "Tabs\tquotes\" slashes\\ / control\x01 é";
    project.sections.push_back(Section{"s", "A", {Clip{"/a.mp4", "a.mp4", 0.1 + 0.2, 1e-7}, Clip{"/b", "b", std::nullopt, 1e21}}});
    project.settings = ProjectSettings{"/o", "{sections}.mp4", NamingMode::Named, 4294967295u, 0, ScaleMode::Cover, "/p.png",
                                       AudioSettings{std::nullopt, 0, 250, false, MusicBehavior::Trim}};
    // The indented output goes through the file reader, and the compact output goes through parse
    // plus the bridge reader; both must equal the original record.
    auto from_file = json::read_file<ProjectFile>(json::write_indented(project));
    ASSERT_TRUE(from_file.ok()) << from_file.error();
    EXPECT_EQ(*from_file, project);
    auto from_bridge = json::read_bridge<ProjectFile>(parsed(json::write_compact(project)));
    ASSERT_TRUE(from_bridge.ok()) << from_bridge.error();
    EXPECT_EQ(*from_bridge, project);

    // The all-false and all-true states together show each flag survives both write and read paths
    // in both positions.
    for (const OnboardingState& state : {OnboardingState{}, OnboardingState{true, true, true, true}}) {
        EXPECT_EQ(json::read_file<OnboardingState>(json::write_indented(state)).value(), state);
        EXPECT_EQ(json::read_bridge<OnboardingState>(parsed(json::write_compact(state))).value(), state);
    }
}

// These texts are the same strings the readers accept and the writers emit for each enumeration
// value.
TEST(Writers, EnumerationTexts) {
    EXPECT_EQ(to_text(ScaleMode::Fit), "fit");
    EXPECT_EQ(to_text(ScaleMode::Cover), "cover");
    EXPECT_EQ(to_text(NamingMode::Template), "template");
    EXPECT_EQ(to_text(NamingMode::Named), "named");
    EXPECT_EQ(to_text(MusicBehavior::Loop), "loop");
    EXPECT_EQ(to_text(MusicBehavior::PlayOnce), "play_once");
    EXPECT_EQ(to_text(MusicBehavior::Trim), "trim");
}

}  // namespace
}  // namespace montavo
