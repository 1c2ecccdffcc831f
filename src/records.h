#pragma once
// Every record and enumeration that crosses the bridge, travels in an event or is stored in
// a file, and its four JSON conversions. This is the one include for records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "util/result.h"

namespace montavo {

enum class ScaleMode { Fit, Cover };
enum class NamingMode { Template, Named };
enum class MusicBehavior { Loop, PlayOnce, Trim };

struct Clip {
    std::string path;
    std::string display_name;
    std::optional<double> trim_start_secs;
    std::optional<double> trim_end_secs;
    friend bool operator==(const Clip&, const Clip&) = default;
};

struct Section {
    std::string id;
    std::string name;
    std::vector<Clip> clips;
    friend bool operator==(const Section&, const Section&) = default;
};

struct AudioSettings {
    std::optional<std::string> music_path;
    std::uint32_t music_volume = 0;
    std::uint32_t original_volume = 0;
    bool fade_out = false;
    MusicBehavior music_behavior = MusicBehavior::Loop;
    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

struct ProjectSettings {
    std::string output_dir;
    std::string naming_pattern;
    NamingMode naming_mode = NamingMode::Template;
    std::uint32_t target_width = 0;
    std::uint32_t target_height = 0;
    ScaleMode scale_mode = ScaleMode::Fit;
    std::optional<std::string> thumbnail_path;
    std::optional<AudioSettings> audio_settings;
    friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

struct ProjectFile {
    std::string name;
    std::vector<Section> sections;
    ProjectSettings settings;
    friend bool operator==(const ProjectFile&, const ProjectFile&) = default;
};

struct GenerateConfig {
    std::vector<Section> sections;
    std::string output_dir;
    std::string naming_pattern;
    std::uint32_t target_width = 0;
    std::uint32_t target_height = 0;
    ScaleMode scale_mode = ScaleMode::Fit;
    std::optional<std::string> thumbnail_path;
    std::optional<AudioSettings> audio_settings;
    friend bool operator==(const GenerateConfig&, const GenerateConfig&) = default;
};

struct SectionClipPair {
    std::string section_name;
    std::string clip_display_name;
    std::string clip_path;
    friend bool operator==(const SectionClipPair&, const SectionClipPair&) = default;
};

struct CombinationRecord {
    std::string filename;
    std::string filepath;
    std::vector<SectionClipPair> sections;
    std::optional<double> total_duration_sec;
    std::optional<std::string> generated_at;
    friend bool operator==(const CombinationRecord&, const CombinationRecord&) = default;
};

struct ProgressPayload {
    std::uint32_t current = 0;
    std::uint32_t total = 0;
    std::string current_file;
    friend bool operator==(const ProgressPayload&, const ProgressPayload&) = default;
};

struct CompletePayload {
    std::uint32_t total_generated = 0;
    std::string output_dir;
    bool cancelled = false;
    std::vector<CombinationRecord> records;
    std::uint32_t failed_count = 0;
    std::vector<std::string> errors;
    friend bool operator==(const CompletePayload&, const CompletePayload&) = default;
};

struct ClipInfo {
    std::string path;
    double duration_secs = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double fps = 0.0;
    std::string codec;
    bool has_audio = false;
    friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
};

struct AudioInfo {
    std::string path;
    double duration_secs = 0.0;
    std::string codec;
    std::uint32_t sample_rate = 0;
    std::uint32_t channels = 0;
    friend bool operator==(const AudioInfo&, const AudioInfo&) = default;
};

struct OnboardingState {
    bool demo_loaded = false;
    bool demo_generated = false;
    bool own_project_started = false;
    bool add_section_tooltip_shown = false;
    friend bool operator==(const OnboardingState&, const OnboardingState&) = default;
};

// The JSON text of an enumeration value ("fit", "play_once", ...).
std::string_view to_text(ScaleMode mode);
std::string_view to_text(NamingMode mode);
std::string_view to_text(MusicBehavior behavior);

namespace json {

// Reads a record from a parsed bridge argument; a fault is one message without position.
template <class T>
Result<T> read_bridge(const Value& value);

// Reads a record from a file's whole text; a fault ends with " at line L column C".
template <class T>
Result<T> read_file(std::string_view text);

// No white space outside strings; every key, absent optionals as null.
template <class T>
std::string write_compact(const T& record);

// Two spaces per level, no final line feed.
template <class T>
std::string write_indented(const T& record);

// Only the conversions below exist (others fail to link):
//   read_bridge:    std::string (a text argument), Clip, Section, AudioSettings, ProjectSettings, ProjectFile, GenerateConfig,
//                   SectionClipPair, CombinationRecord, std::vector<CombinationRecord>, OnboardingState
//   read_file:      Clip, Section, AudioSettings, ProjectSettings, ProjectFile, OnboardingState
//   write_compact:  Clip, Section, AudioSettings, ProjectSettings, ProjectFile, SectionClipPair,
//                   CombinationRecord, ProgressPayload, CompletePayload, ClipInfo, AudioInfo,
//                   OnboardingState
//   write_indented: Clip, Section, AudioSettings, ProjectSettings, ProjectFile, OnboardingState

}  // namespace json
}  // namespace montavo
