#pragma once
// The rules of the loopback file service: which URL names which file, which files may be
// served, and which bytes a Range header asks for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace montavo::shell {

// "http://127.0.0.1:PORT/TOKEN/" followed by the full path as one URI component.
std::string local_file_base(std::uint16_t port, std::string_view token);
std::string local_file_url(std::string_view base, std::string_view path);

// encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ) percent-encoded.
std::string encode_uri_component(std::string_view text);

// The requested file's path from a raw (still encoded) request path, when the token matches and
// the rest is one encoded absolute path.
std::optional<std::filesystem::path> local_file_from_request(std::string_view raw_path, std::string_view token);

enum class ScopeVerdict { allowed, hidden, missing, not_a_file };

struct ScopeCheck {
    ScopeVerdict verdict;
    std::filesystem::path canonical;  // set when allowed
};

// Every existing regular file whose canonical path (links resolved) passes through no component
// that begins with ".".
ScopeCheck check_file_scope(const std::filesystem::path& requested);

struct ByteRange {
    enum class Kind { whole, partial, unsatisfiable } kind = Kind::whole;
    std::uint64_t first = 0;  // inclusive, for partial
    std::uint64_t last = 0;   // inclusive, for partial
};

// One "bytes=" range against a file of `size` bytes. A missing, malformed or multi-range header
// is ignored (the whole file is sent), as HTTP allows.
ByteRange resolve_byte_range(std::optional<std::string_view> header, std::uint64_t size);

// "bytes 0-99/1234" for a partial answer, "bytes */1234" for an unsatisfiable one.
std::string content_range(const ByteRange& range, std::uint64_t size);

// The media types the page shows: video, audio and images by extension.
std::string local_file_content_type(const std::filesystem::path& path);

// A fresh random token for this process (hex, 128 bits).
std::string make_access_token();

}  // namespace montavo::shell
