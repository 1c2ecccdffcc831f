/*
 * Finds ffmpeg's version by running it with -version and taking the first word after the "ffmpeg
 * version " prefix on the first line of its output. white_space_length decides where that word
 * ends, counting both ASCII and Unicode white space as encoded in UTF-8.
 */
#include "commands/version.h"

#include <cstdint>

#include "platform/process.h"
#include "util/utf8.h"

namespace montavo::commands {

namespace {

// The length of a Unicode white-space character at the start of `s`, or 0.
std::size_t white_space_length(std::string_view s) {
    // Bytes are read as unsigned so that comparisons with lead bytes such as 0xC2 hold where char
    // is signed.
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    if (s.empty()) return 0;
    const std::uint8_t c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (s.size() >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (s.size() >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // U+1680
    if (s.size() >= 3 && c == 0xE2) {
        const std::uint8_t c1 = b(1), c2 = b(2);
        if (c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
        if (c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    }
    if (s.size() >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::string version_from_output(std::string_view raw) {
    const std::string text = utf8_lossy(raw);
    if (text.empty()) return "unknown";
    std::string_view line = text;
    // Only the first line counts; with no newline the whole text is that line, and a "\r" left at
    // its end still ends the word because white_space_length counts it.
    if (const std::size_t end = line.find('\n'); end != std::string_view::npos) {
        line = line.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    constexpr std::string_view kPrefix = "ffmpeg version ";
    if (line.substr(0, kPrefix.size()) != kPrefix) return "unknown";
    line.remove_prefix(kPrefix.size());
    while (std::size_t n = white_space_length(line)) line.remove_prefix(n);
    std::size_t end = 0;
    while (end < line.size() && white_space_length(line.substr(end)) == 0) ++end;
    if (end == 0) return "unknown";
    return std::string(line.substr(0, end));
}

std::string get_ffmpeg_version(const AppState& state) {
    auto run = platform::run_captured(state.ffmpeg_path, {"-version"});
    if (!run || !run->status.success()) return "not found";
    return version_from_output(run->stdout_bytes);
}

}  // namespace montavo::commands
