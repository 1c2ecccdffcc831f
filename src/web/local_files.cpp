/*
 * Pure rules of the loopback file service, plus a token generator. local_file_base and
 * local_file_url build a URL that encodes the whole absolute path as one component.
 * local_file_from_request reads it back by checking the token and decoding strictly, and the path
 * must then pass check_file_scope. resolve_byte_range and content_range turn a Range header into
 * the bytes to send and the header describing them.
 */
#include "web/local_files.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <system_error>

namespace montavo::shell {

namespace fs = std::filesystem;

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict decoding: a stray "%" makes the whole path unreadable rather than a different path.
std::optional<std::string> percent_decode_strict(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Fewer than two characters after "%", or a non-hex digit, rejects the whole path: "/a%2"
        // and "/a%zz" both give nothing.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex_value(text[i + 1]);
        int lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool same_token(std::string_view a, std::string_view b) {
    // Compared without an early exit, so timing says nothing about how much of it matched.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports result_out_of_range for values beyond 64 bits, which is rejected here
    // instead of wrapping.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string encode_uri_component(std::string_view text) {
    static constexpr std::string_view kKept = "-_.!~*'()";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // The byte < 0x80 test keeps a locale's isalnum from passing high bytes through unencoded.
        // Every other byte becomes uppercase %XX, so "/a b" gives "%2Fa%20b".
        if (std::isalnum(byte) && byte < 0x80) {
            out.push_back(c);
        } else if (kKept.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::string local_file_base(std::uint16_t port, std::string_view token) {
    return fmt::format("http://127.0.0.1:{}/{}/", port, token);
}

std::string local_file_url(std::string_view base, std::string_view path) {
    // The path's slashes are encoded too, so the request path holds exactly one segment after the
    // token.
    return std::string(base) + encode_uri_component(path);
}

std::optional<fs::path> local_file_from_request(std::string_view raw_path, std::string_view token) {
    if (!raw_path.starts_with('/')) return std::nullopt;
    raw_path.remove_prefix(1);
    auto slash = raw_path.find('/');
    // The first segment must equal the token; a request with no second slash is refused before any
    // decoding.
    if (slash == std::string_view::npos || !same_token(raw_path.substr(0, slash), token)) return std::nullopt;
    auto decoded = percent_decode_strict(raw_path.substr(slash + 1));
    // The decoded text must be an absolute path with no NUL byte; with token "abc",
    // "/abc/%2Fhome%2Fa.mp4" yields "/home/a.mp4".
    if (!decoded || decoded->empty() || decoded->front() != '/' ||
        decoded->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return fs::path(*decoded);
}

ScopeCheck check_file_scope(const fs::path& requested) {
    std::error_code ec;
    // canonical requires the file to exist and resolves links and "." and ".." components, so the
    // hidden-name test below sees real names only; any error counts as missing.
    fs::path canonical = fs::canonical(requested, ec);
    if (ec) return {ScopeVerdict::missing, {}};
    for (const fs::path& part : canonical) {
        const std::string& name = part.native();
        // The root component "/" never begins with a dot, so only named folders and the file
        // itself can make a path hidden. This is checked before the file kind, so a hidden folder
        // reports hidden.
        if (!name.empty() && name.front() == '.') return {ScopeVerdict::hidden, {}};
    }
    if (!fs::is_regular_file(canonical, ec) || ec) return {ScopeVerdict::not_a_file, {}};
    return {ScopeVerdict::allowed, std::move(canonical)};
}

ByteRange resolve_byte_range(std::optional<std::string_view> header, std::uint64_t size) {
    const ByteRange whole{};
    if (!header) return whole;
    std::string_view value = trim(*header);
    constexpr std::string_view kUnit = "bytes=";
    if (value.size() < kUnit.size()) return whole;
    // The unit is matched case-insensitively, so "Bytes=" is accepted.
    for (std::size_t i = 0; i < kUnit.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(value[i])) != kUnit[i]) return whole;
    }
    value = trim(value.substr(kUnit.size()));
    // More than one range is never split into parts; the whole file is sent instead.
    if (value.find(',') != std::string_view::npos) return whole;
    auto dash = value.find('-');
    if (dash == std::string_view::npos) return whole;
    std::string_view first_text = trim(value.substr(0, dash));
    std::string_view last_text = trim(value.substr(dash + 1));

    if (first_text.empty()) {
        // A suffix: the last N bytes.
        auto count = parse_number(last_text);
        if (!count) return whole;
        // Zero bytes from the end, or any suffix of an empty file, cannot be satisfied.
        if (*count == 0 || size == 0) return {ByteRange::Kind::unsatisfiable};
        // Example with size 1000: "bytes=-200" gives 800-999, and "bytes=-5000" is clamped to
        // 0-999.
        std::uint64_t n = std::min(*count, size);
        return {ByteRange::Kind::partial, size - n, size - 1};
    }
    auto first = parse_number(first_text);
    if (!first) return whole;
    std::optional<std::uint64_t> last;
    if (!last_text.empty()) {
        last = parse_number(last_text);
        // A reversed range such as "bytes=5-2" counts as malformed and is ignored, not
        // unsatisfiable.
        if (!last || *last < *first) return whole;
    }
    if (*first >= size) return {ByteRange::Kind::unsatisfiable};
    // Example with size 1000: "bytes=500-" and "bytes=500-2000" both give 500-999; "bytes=1000-"
    // is unsatisfiable.
    return {ByteRange::Kind::partial, *first, last ? std::min(*last, size - 1) : size - 1};
}

std::string content_range(const ByteRange& range, std::uint64_t size) {
    if (range.kind == ByteRange::Kind::partial) return fmt::format("bytes {}-{}/{}", range.first, range.last, size);
    // A whole range also yields this "*" form.
    return fmt::format("bytes */{}", size);
}

std::string local_file_content_type(const fs::path& path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
        {"mp4", "video/mp4"},   {"m4v", "video/mp4"},        {"mov", "video/quicktime"},
        {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"},
        {"ogv", "video/ogg"},   {"mp3", "audio/mpeg"},       {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},   {"wav", "audio/wav"},        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},   {"flac", "audio/flac"},      {"opus", "audio/ogg"},
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},      {"png", "image/png"},
        {"gif", "image/gif"},   {"webp", "image/webp"},      {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},
    }};
    std::string ext = path.extension().string();
    // path::extension includes the dot, which is dropped; a name without an extension compares as
    // empty and falls to octet-stream.
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [name, type] : kTypes) {
        if (ext == name) return std::string(type);
    }
    return "application/octet-stream";
}

std::string make_access_token() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // Short reads continue where the previous call stopped, and a call that returns nothing or
        // an error is retried until all sixteen bytes are filled.
        if (n > 0) filled += static_cast<std::size_t>(n);
    }
    std::string token;
    for (unsigned char b : bytes) token += fmt::format("{:02x}", b);
    return token;
}

}  // namespace montavo::shell
