#include "records.h"

namespace montavo {
std::string_view to_text(ScaleMode) { return {}; }
std::string_view to_text(NamingMode) { return {}; }
std::string_view to_text(MusicBehavior) { return {}; }
namespace json {
template <class T> Result<T> read_bridge(const Value&) { return fail("not yet"); }
template <class T> Result<T> read_file(std::string_view) { return fail("not yet"); }
template <class T> std::string write_compact(const T&) { return {}; }
template <class T> std::string write_indented(const T&) { return {}; }
#define RB(T) template Result<T> read_bridge<T>(const Value&);
#define RF(T) template Result<T> read_file<T>(std::string_view);
#define WC(T) template std::string write_compact<T>(const T&);
#define WI(T) template std::string write_indented<T>(const T&);
RB(Clip) RB(Section) RB(AudioSettings) RB(ProjectSettings) RB(ProjectFile) RB(GenerateConfig) RB(SectionClipPair) RB(CombinationRecord) RB(std::vector<CombinationRecord>) RB(OnboardingState)
RF(Clip) RF(Section) RF(AudioSettings) RF(ProjectSettings) RF(ProjectFile) RF(OnboardingState)
WC(Clip) WC(Section) WC(AudioSettings) WC(ProjectSettings) WC(ProjectFile) WC(SectionClipPair) WC(CombinationRecord) WC(ProgressPayload) WC(CompletePayload) WC(ClipInfo) WC(AudioInfo) WC(OnboardingState)
WI(Clip) WI(Section) WI(AudioSettings) WI(ProjectSettings) WI(ProjectFile) WI(OnboardingState)
}
}
