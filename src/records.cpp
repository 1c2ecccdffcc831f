/*
 * Describes each enumeration and record to the generic JSON code in json/record_io.h and defines
 * the four conversions on top of it. Each EnumInfo specialization gives one JSON name per
 * enumerator. Each RecordInfo specialization gives a record's name and a tuple of fields, each
 * pairing a JSON key with a member pointer and, for records that are read, a presence.
 * read_bridge, read_file, write_compact and write_indented are templates defined only here. They
 * are instantiated explicitly at the end, so other files can link against exactly the listed type
 * and conversion pairs.
 */
#include "records.h"

#include "json/record_io.h"

namespace montavo {
namespace json::detail {

// Each record's fields, once, in field order; the readers and writers follow these.

template <>
struct EnumInfo<ScaleMode> {
    // One name per enumerator, in the enumerators' declaration order (Fit, Cover); these are the
    // strings to_text returns and the JSON carries.
    static constexpr std::array<std::string_view, 2> names{"fit", "cover"};
};
template <>
struct EnumInfo<NamingMode> {
    // Template then Named, matching NamingMode's declaration order.
    static constexpr std::array<std::string_view, 2> names{"template", "named"};
};
template <>
struct EnumInfo<MusicBehavior> {
    // Three names for Loop, PlayOnce and Trim, in that order; PlayOnce is spelled "play_once" in
    // JSON.
    static constexpr std::array<std::string_view, 3> names{"loop", "play_once", "trim"};
};

// Shorthands for the presence of read fields. In this file Optional is only ever paired with
// std::optional members.
constexpr auto required = Presence::Required;
constexpr auto optional = Presence::Optional;
// Defaulted is used for members with a usable initial value: the Clip trims (empty optionals),
// naming_mode (Template), scale_mode (Fit) and the onboarding flags (false).
constexpr auto defaulted = Presence::Defaulted;

template <>
struct RecordInfo<Clip> {
    // Only the two trims are Defaulted; path and display_name must always be given.
    static constexpr std::string_view name = "Clip";
    // The trims may be left off the end of the array form.
    static constexpr auto fields = std::make_tuple(field("path", &Clip::path, required),
                                                   field("display_name", &Clip::display_name, required),
                                                   field("trim_start_secs", &Clip::trim_start_secs, defaulted),
                                                   field("trim_end_secs", &Clip::trim_end_secs, defaulted));
};

template <>
struct RecordInfo<Section> {
    static constexpr std::string_view name = "Section";
    // clips is a vector of Clip, so each element follows the Clip description above.
    static constexpr auto fields = std::make_tuple(field("id", &Section::id, required),
                                                   field("name", &Section::name, required),
                                                   field("clips", &Section::clips, required));
};

template <>
struct RecordInfo<AudioSettings> {
    static constexpr std::string_view name = "AudioSettings";
    // music_behavior is Required even though its member starts as Loop, unlike naming_mode and
    // scale_mode in the records below. Only music_path may be absent.
    static constexpr auto fields = std::make_tuple(field("music_path", &AudioSettings::music_path, optional),
                                                   field("music_volume", &AudioSettings::music_volume, required),
                                                   field("original_volume", &AudioSettings::original_volume, required),
                                                   field("fade_out", &AudioSettings::fade_out, required),
                                                   field("music_behavior", &AudioSettings::music_behavior, required));
};

template <>
struct RecordInfo<ProjectSettings> {
    static constexpr std::string_view name = "ProjectSettings";
    // The order of this tuple is the order in which keys are written, so reordering it changes the
    // text that write_compact and write_indented produce.
    static constexpr auto fields = std::make_tuple(field("output_dir", &ProjectSettings::output_dir, required),
                                                   field("naming_pattern", &ProjectSettings::naming_pattern, required),
                                                   field("naming_mode", &ProjectSettings::naming_mode, defaulted),
                                                   field("target_width", &ProjectSettings::target_width, required),
                                                   field("target_height", &ProjectSettings::target_height, required),
                                                   field("scale_mode", &ProjectSettings::scale_mode, defaulted),
                                                   field("thumbnail_path", &ProjectSettings::thumbnail_path, optional),
                                                   field("audio_settings", &ProjectSettings::audio_settings, optional));
};

template <>
struct RecordInfo<ProjectFile> {
    static constexpr std::string_view name = "ProjectFile";
    // settings nests the whole ProjectSettings description, so its presences apply inside a
    // project file too.
    static constexpr auto fields = std::make_tuple(field("name", &ProjectFile::name, required),
                                                   field("sections", &ProjectFile::sections, required),
                                                   field("settings", &ProjectFile::settings, required));
};

template <>
struct RecordInfo<GenerateConfig> {
    static constexpr std::string_view name = "GenerateConfig";
    // GenerateConfig has the same keys as ProjectSettings, except that sections comes first and
    // there is no naming_mode. It is only ever read from the bridge and never written or read from
    // a file.
    static constexpr auto fields = std::make_tuple(field("sections", &GenerateConfig::sections, required),
                                                   field("output_dir", &GenerateConfig::output_dir, required),
                                                   field("naming_pattern", &GenerateConfig::naming_pattern, required),
                                                   field("target_width", &GenerateConfig::target_width, required),
                                                   field("target_height", &GenerateConfig::target_height, required),
                                                   field("scale_mode", &GenerateConfig::scale_mode, defaulted),
                                                   field("thumbnail_path", &GenerateConfig::thumbnail_path, optional),
                                                   field("audio_settings", &GenerateConfig::audio_settings, optional));
};

template <>
struct RecordInfo<SectionClipPair> {
    static constexpr std::string_view name = "SectionClipPair";
    // All three fields are Required; pairs are read and written both alone and inside
    // CombinationRecord.sections.
    static constexpr auto fields = std::make_tuple(field("section_name", &SectionClipPair::section_name, required),
                                                   field("clip_display_name", &SectionClipPair::clip_display_name, required),
                                                   field("clip_path", &SectionClipPair::clip_path, required));
};

template <>
struct RecordInfo<CombinationRecord> {
    static constexpr std::string_view name = "CombinationRecord";
    // The duration and timestamp may be absent. Written compactly, an absent one still appears as
    // a null key.
    static constexpr auto fields = std::make_tuple(field("filename", &CombinationRecord::filename, required),
                                                   field("filepath", &CombinationRecord::filepath, required),
                                                   field("sections", &CombinationRecord::sections, required),
                                                   field("total_duration_sec", &CombinationRecord::total_duration_sec, optional),
                                                   field("generated_at", &CombinationRecord::generated_at, optional));
};

// Written only: presence does not matter for these.
template <>
struct RecordInfo<ProgressPayload> {
    static constexpr std::string_view name = "ProgressPayload";
    // These fields use the overload of field without a presence, because ProgressPayload is only
    // instantiated for writing below.
    static constexpr auto fields = std::make_tuple(field("current", &ProgressPayload::current),
                                                   field("total", &ProgressPayload::total),
                                                   field("current_file", &ProgressPayload::current_file));
};

template <>
struct RecordInfo<CompletePayload> {
    static constexpr std::string_view name = "CompletePayload";
    // records nests CombinationRecord, so each record's optional fields are written as null when
    // absent.
    static constexpr auto fields = std::make_tuple(field("total_generated", &CompletePayload::total_generated),
                                                   field("output_dir", &CompletePayload::output_dir),
                                                   field("cancelled", &CompletePayload::cancelled),
                                                   field("records", &CompletePayload::records),
                                                   field("failed_count", &CompletePayload::failed_count),
                                                   field("errors", &CompletePayload::errors));
};

template <>
struct RecordInfo<ClipInfo> {
    static constexpr std::string_view name = "ClipInfo";
    // ClipInfo is write-only, so its fields carry no presence.
    static constexpr auto fields = std::make_tuple(field("path", &ClipInfo::path),
                                                   field("duration_secs", &ClipInfo::duration_secs),
                                                   field("width", &ClipInfo::width),
                                                   field("height", &ClipInfo::height),
                                                   field("fps", &ClipInfo::fps),
                                                   field("codec", &ClipInfo::codec),
                                                   field("has_audio", &ClipInfo::has_audio));
};

template <>
struct RecordInfo<AudioInfo> {
    static constexpr std::string_view name = "AudioInfo";
    // AudioInfo is likewise write-only, with no presence.
    static constexpr auto fields = std::make_tuple(field("path", &AudioInfo::path),
                                                   field("duration_secs", &AudioInfo::duration_secs),
                                                   field("codec", &AudioInfo::codec),
                                                   field("sample_rate", &AudioInfo::sample_rate),
                                                   field("channels", &AudioInfo::channels));
};

template <>
struct RecordInfo<OnboardingState> {
    static constexpr std::string_view name = "OnboardingState";
    // All four flags are Defaulted, and each starts as false in records.h.
    static constexpr auto fields = std::make_tuple(
        field("demo_loaded", &OnboardingState::demo_loaded, defaulted),
        field("demo_generated", &OnboardingState::demo_generated, defaulted),
        field("own_project_started", &OnboardingState::own_project_started, defaulted),
        field("add_section_tooltip_shown", &OnboardingState::add_section_tooltip_shown, defaulted));
};

}  // namespace json::detail

// Each overload forwards to enum_text, which follows the EnumInfo names above; for example,
// to_text(MusicBehavior::PlayOnce) gives "play_once".
std::string_view to_text(ScaleMode mode) { return json::detail::enum_text(mode); }
std::string_view to_text(NamingMode mode) { return json::detail::enum_text(mode); }
std::string_view to_text(MusicBehavior behavior) { return json::detail::enum_text(behavior); }

namespace json {

template <class T>
Result<T> read_bridge(const Value& value) {
    detail::BridgeReader reader;
    T out{};
    if (!reader.read(value, out)) return fail(std::move(reader.error));
    return out;
}

template <class T>
Result<T> read_file(std::string_view text) {
    detail::FileReader reader(text);
    T out{};
    if (!reader.read_document(out)) return fail(reader.error());
    return out;
}

template <class T>
std::string write_compact(const T& record) {
    detail::Writer<false> writer;
    writer.write(record, 0);
    return std::move(writer.out);
}

template <class T>
std::string write_indented(const T& record) {
    detail::Writer<true> writer;
    writer.write(record, 0);
    return std::move(writer.out);
}

// The conversions that exist; any other fails to link.
#define MONTAVO_READ_BRIDGE(T) template Result<T> read_bridge<T>(const Value&);
#define MONTAVO_READ_FILE(T) template Result<T> read_file<T>(std::string_view);
// Instantiates only the compact writer; indented output has its own macro, so a type can be
// written compactly without being written indented.
#define MONTAVO_WRITE(T)                                      \
    template std::string write_compact<T>(const T&);
#define MONTAVO_WRITE_INDENTED(T) template std::string write_indented<T>(const T&);

// Text arguments of commands: "invalid type: {}, expected a string" for anything but a string.
MONTAVO_READ_BRIDGE(std::string)
MONTAVO_READ_BRIDGE(Clip)
MONTAVO_READ_BRIDGE(Section)
MONTAVO_READ_BRIDGE(AudioSettings)
MONTAVO_READ_BRIDGE(ProjectSettings)
MONTAVO_READ_BRIDGE(ProjectFile)
MONTAVO_READ_BRIDGE(GenerateConfig)
MONTAVO_READ_BRIDGE(SectionClipPair)
MONTAVO_READ_BRIDGE(CombinationRecord)
MONTAVO_READ_BRIDGE(std::vector<CombinationRecord>)
MONTAVO_READ_BRIDGE(OnboardingState)

MONTAVO_READ_FILE(Clip)
MONTAVO_READ_FILE(Section)
MONTAVO_READ_FILE(AudioSettings)
MONTAVO_READ_FILE(ProjectSettings)
MONTAVO_READ_FILE(ProjectFile)
MONTAVO_READ_FILE(OnboardingState)

MONTAVO_WRITE(Clip)
MONTAVO_WRITE(Section)
MONTAVO_WRITE(AudioSettings)
MONTAVO_WRITE(ProjectSettings)
MONTAVO_WRITE(ProjectFile)
MONTAVO_WRITE(SectionClipPair)
MONTAVO_WRITE(CombinationRecord)
MONTAVO_WRITE(ProgressPayload)
MONTAVO_WRITE(CompletePayload)
MONTAVO_WRITE(ClipInfo)
MONTAVO_WRITE(AudioInfo)
MONTAVO_WRITE(OnboardingState)

MONTAVO_WRITE_INDENTED(Clip)
MONTAVO_WRITE_INDENTED(Section)
MONTAVO_WRITE_INDENTED(AudioSettings)
MONTAVO_WRITE_INDENTED(ProjectSettings)
MONTAVO_WRITE_INDENTED(ProjectFile)
MONTAVO_WRITE_INDENTED(OnboardingState)

}  // namespace json
}  // namespace montavo
